#!/usr/bin/perl
# A stand-in for a set-up step of tools/play (the tree writer, a configure's
# cmake), for the stop tests. It says its process and the process of a child
# it starts in a group of its own (as ninja starts a build's compilers),
# then waits for ever. A request to stop (SIGINT, SIGQUIT, SIGTERM, SIGHUP)
# ends it by the signal's own action at any instant after its line, as it
# ends a real step's programs: no handler, no shell that runs a trap only
# once its foreground command is done. A signal its caller ignores stays
# ignored. STANDIN_STEP chooses more:
#   churn: also starts short-lived processes without end, as a build does
#          (a look at the processes finds some gone by the time it reads them);
#   slow:  takes every request, notes each in STANDIN_STEP_TRACE and goes on
#          waiting, as a step whose clean-up takes long;
#   read:  reads a line from its standard input, says it and ends with 3;
#   done:  makes the tree's folder (its second argument, as the tree
#          writer's) and ends with 0 after its line.
use strict;
use warnings;
use POSIX ();

my $mode = $ENV{STANDIN_STEP} // '';
if ($mode eq 'slow') {
    for my $name (qw(INT QUIT TERM HUP)) {
        $SIG{$name} = sub {
            open(my $trace, '>>', $ENV{STANDIN_STEP_TRACE}) or return;
            print $trace "stand-in step: took $name\n";
            close $trace;
        };
    }
}
if ($mode eq 'churn') {
    my $churn = fork;
    if (defined $churn && $churn == 0) {
        while (1) {
            my $pid = fork;
            if (defined $pid && $pid == 0) {
                exec('/bin/true') or POSIX::_exit(127);
            }
            waitpid($pid, 0) if defined $pid;
        }
    }
}
my $child = fork;
die "stand-in step: cannot fork: $!\n" unless defined $child;
if ($child == 0) {
    POSIX::setpgid(0, 0);
    exec('sleep', '1001') or POSIX::_exit(127);
}
POSIX::setpgid($child, $child);
$| = 1;
print STDERR "stand-in step: process $$, child $child\n";
if ($mode eq 'done') {
    kill 'TERM', $child;
    mkdir "$ARGV[1]/test" if defined $ARGV[1];
    exit 0;
}
if ($mode eq 'read') {
    my $line = <STDIN> // '';
    chomp $line;
    print STDERR "stand-in step: read $line\n";
    kill 'TERM', $child;
    exit 3;
}
sleep 1000 while 1;
