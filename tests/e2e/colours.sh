#!/usr/bin/env bash
# All 256 text attributes reach the terminal as the right colours: `tivelka --colours`
# shows each attribute's number in that attribute, and capture-pane -e reads the
# colours back. BIOS colour numbers and ANSI ones differ in the order of red and blue.
# Both ways of sending colours are read: the 16 SGR colours, and the PC's exact
# colours as 24-bit values.
source "$(dirname "$0")/lib.sh"

# Checks the captured screen FILE sent with TIVELKA_COLOURS=MODE.
check_colours() {  # FILE MODE
perl -e '
  use strict;
  sub ansi { my $c = shift; return (($c & 1) << 2) | ($c & 2) | (($c & 4) >> 2) | ($c & 8); }
  my @pc = ("0;0;0", "0;0;170", "0;170;0", "0;170;170", "170;0;0", "170;0;170", "170;85;0",
            "170;170;170", "85;85;85", "85;85;255", "85;255;85", "85;255;255", "255;85;85",
            "255;85;255", "255;255;85", "255;255;255");
  my %rgb; $rgb{$pc[$_]} = ansi($_) for 0 .. 15;
  my $mode = $ARGV[1];
  my $bad = 0; my $row = 0;
  open(my $in, "<", $ARGV[0]) or die;
  while (my $line = <$in>) {
    last if $row > 15;
    chomp $line;
    my ($fg, $bg) = (-1, -1);
    my @cells;
    while (length $line) {
      if ($line =~ s/^\e\[([34])8;2;(\d+;\d+;\d+)m//) {
        my $colour = exists $rgb{$2} ? $rgb{$2} : -3;
        if ($mode ne "truecolor") { $colour = -4 }
        if ($1 eq "3") { $fg = $colour } else { $bg = $colour }
      } elsif ($line =~ s/^\e\[([0-9;]*)m//) {
        for my $p (split /;/, ($1 eq "" ? "0" : $1)) {
          if ($p == 0) { ($fg, $bg) = (-1, -1) }
          elsif ($mode eq "truecolor" && $p >= 30 && $p != 39 && $p != 49) { ($fg, $bg) = (-4, -4) }
          elsif ($p >= 30 && $p <= 37) { $fg = $p - 30 }
          elsif ($p >= 90 && $p <= 97) { $fg = $p - 90 + 8 }
          elsif ($p >= 40 && $p <= 47) { $bg = $p - 40 }
          elsif ($p >= 100 && $p <= 107) { $bg = $p - 100 + 8 }
          elsif ($p == 39) { $fg = -1 } elsif ($p == 49) { $bg = -1 }
        }
      } else {
        $line =~ s/^(.)//s; push @cells, [$1, $fg, $bg];
      }
    }
    for my $column (0 .. 15) {
      my $attr = $row * 16 + $column;
      my $label = sprintf("%02X", $attr);
      for my $i (1, 2) {
        my $cell = $cells[$column * 5 + $i];
        my ($ch, $fg, $bg) = $cell ? @$cell : ("?", -2, -2);
        my ($wantFg, $wantBg) = (ansi($attr & 15), ansi($attr >> 4));
        if ($ch ne substr($label, $i - 1, 1) || $fg != $wantFg || $bg != $wantBg) {
          print "$mode: attribute $label: cell \"$ch\" fg $fg bg $bg, expected fg $wantFg bg $wantBg\n";
          $bad++;
        }
      }
    }
    $row++;
  }
  if ($row < 16) { print "$mode: only $row rows read\n"; $bad++ }
  exit($bad ? 1 : 0);
' "$1" "$2"
}

for colours in 16 truecolor; do
  e2e_start "TIVELKA_COLOURS=$colours '$E2E_RUN' --colours"
  e2e_wait_for "Любая клавиша" || exit 1
  e2e_screen -e > "$E2E_WORK/screen"
  e2e_keys Enter
  e2e_wait_exit || exit 1
  tmux -L "$E2E_SOCKET" kill-server >/dev/null 2>&1
  check_colours "$E2E_WORK/screen" "$colours" || E2E_FAILED=1
done
e2e_finish
