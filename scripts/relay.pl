# One of scripts/wine-run.sh's relays (relay_output in wine-env.sh starts
# it): passes standard input on to standard output.
#   perl relay.pl ENDED ALL NOISE DEATH
# ALL non-empty: every byte, as it comes. Otherwise a line at a time, less
# the lines that match NOISE; a line that matches DEATH gives only its
# first group (the program's words before QEMU's), with no newline. A line
# not yet ended is kept until it is (a busy machine can pause in the middle
# of one).
# It ends with its input, on TERM, or once the file ENDED is there (the
# program has ended; a service it started may hold the pipe open for ever)
# and nothing is waiting: whatever the program wrote is read first, however
# late a busy machine lets the relay run. At each end, a line not yet ended
# is passed on, so nothing of ours is lost.
#
# Each read takes what the pipe holds and keeps it, however long the
# relay is then held from running: a read that waits with a timeout and
# can give up after taking bytes (as bash's `read -t` does on a busy
# machine) would lose them.
use strict;
use warnings;

my ($ended, $all, $noise, $death) = @ARGV;
$noise = qr/$noise/;
$death = qr/$death/;
my $pending = '';

sub put { syswrite STDOUT, $_[0] }
sub line {  # line TEXT NEWLINE
  my ($text, $newline) = @_;
  if ($text =~ $death) { put($1) }
  elsif ($text !~ $noise) { put($text . $newline) }
}
sub finish {
  line($pending, '') if length $pending;
  exit 0;
}
$SIG{TERM} = \&finish;

my $in = '';
vec($in, fileno(STDIN), 1) = 1;
sub waiting { my $ready = $in; select($ready, undef, undef, $_[0]) > 0 }
while (1) {
  if (!waiting(0.1)) {
    # (checked again: what the program wrote before it ended may have come
    # in just after the wait)
    finish() if -e $ended && !waiting(0);
    next;
  }
  my $got = sysread STDIN, my $chunk, 65536;
  next if !defined $got && $!{EINTR};
  finish() if !$got;
  if ($all) { put($chunk); next }
  $pending .= $chunk;
  line($1, "\n") while $pending =~ s/^([^\n]*)\n//;
}
