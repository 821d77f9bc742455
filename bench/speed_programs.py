# Writes the sources of bench/speed_programs.h as countingLoops.ZKS, sweepingStores.ZKS
# and printingLoop.ZKS (CR LF line ends) into a folder, for the speed scripts here.
#   python3 bench/speed_programs.py FOLDER
import os
import re
import sys

header = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'speed_programs.h')).read()
for name, file in [('kCountingLoopsSource', 'countingLoops'),
                   ('kSweepingStoresSource', 'sweepingStores'),
                   ('kPrintingLoopSource', 'printingLoop')]:
    body = re.search(name + r' =\s*((?:\s*"[^"]*")+);', header).group(1)
    source = ''.join(re.findall(r'"([^"]*)"', body)).replace('\\n', '\r\n')
    with open(os.path.join(sys.argv[1], file + '.ZKS'), 'w', newline='') as out:
        out.write(source)
