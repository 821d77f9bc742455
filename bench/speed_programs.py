"""Writes the sources of bench/speed_programs.h as countingLoops.ZKS, sweepingStores.ZKS
and printingLoop.ZKS (CR LF line ends) into a folder, for the speed scripts here.
  python3 bench/speed_programs.py FOLDER"""
import argparse
import os
import re

arguments = argparse.ArgumentParser(description=__doc__,
                                    formatter_class=argparse.RawDescriptionHelpFormatter)
arguments.add_argument('folder', help='an existing folder to write the sources into')
folder = arguments.parse_args().folder
if not os.path.isdir(folder):
    arguments.error(f'no folder: {folder}')

header = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'speed_programs.h')).read()
for name, file in [('kCountingLoopsSource', 'countingLoops'),
                   ('kSweepingStoresSource', 'sweepingStores'),
                   ('kPrintingLoopSource', 'printingLoop')]:
    body = re.search(name + r' =\s*((?:\s*"[^"]*")+);', header).group(1)
    source = ''.join(re.findall(r'"([^"]*)"', body)).replace('\\n', '\r\n')
    with open(os.path.join(folder, file + '.ZKS'), 'w', newline='') as out:
        out.write(source)
