# Sourced by scripts/test: keeps the results of a run and says its verdict at the end.
#
# Each result is one line of $verdict_results: "PASS name", "FAIL name: why" or "SKIP name: why".
# A CTest test counts once; a test program that skipped a case counts as skipped, with the cases
# it skipped named, since it did not check all it has; the format check and the package check are
# one test each, and a step that stops the run early (a build that fails) is named as a failure.

verdict_results=$(mktemp)
verdict_step=""

verdict_record() { # PASS|FAIL|SKIP name [why]
  if [ $# -gt 2 ]; then
    printf '%s %s: %s\n' "$1" "$2" "$3" >>"$verdict_results"
  else
    printf '%s %s\n' "$1" "$2" >>"$verdict_results"
  fi
}

# Runs a step of the run, a command that must succeed, and records it as a failure when it does
# not. The step's name stays set while it runs: a run that stops inside it names it.
verdict_step() { # name command...
  local name=$1 status=0
  shift
  verdict_step=$name
  "$@" || status=$?
  verdict_step=""
  [ "$status" -eq 0 ] || verdict_record FAIL "$name" "exit status $status"
  return "$status"
}

# Records each test of a CTest run from its JUnit file (ctest --output-junit). The test names get
# the build's name in front: "sanitizer: tst_frames".
verdict_tally() { # build junit-file
  local build=$1 junit=$2
  if [ ! -s "$junit" ]; then
    verdict_record FAIL "$build: ctest" "it wrote no results"
    return
  fi
  perl -e '
    my ($build) = @ARGV[0]; local $/; open(my $in, "<", $ARGV[1]) or die; my $xml = <$in>;
    sub plain { my $t = shift; $t =~ s/&lt;/</g; $t =~ s/&gt;/>/g; $t =~ s/&quot;/"/g;
                $t =~ s/&apos;/\x27/g; $t =~ s/&amp;/&/g; return $t; }
    while ($xml =~ /<testcase\s+name="([^"]*)"[^>]*\bstatus="([^"]*)"[^>]*>(.*?)<\/testcase>/sg) {
      my ($name, $status, $body) = (plain($1), $2, $3);
      my ($out) = $body =~ /<system-out>(.*?)<\/system-out>/s; $out = plain($out // "");
      if ($status eq "run") {
        # Qt Test: "SKIP   : TestCli::portWithoutAccess() why"
        my @skips = $out =~ /^SKIP\s+:\s+(.*)$/mg;
        if (@skips) { print "SKIP $build: $name: ", join("; ", @skips), "\n"; }
        else { print "PASS $build: $name\n"; }
      } elsif ($status eq "disabled") {
        print "SKIP $build: $name: disabled\n";
      } else {
        my ($why) = $body =~ /<(?:failure|skipped) message="([^"]*)"/;
        $why = plain($why // "");
        $why = $status eq "notrun" ? "not run" . ($why ne "" ? " ($why)" : "") : ($why ne "" ? $why : "failed");
        print "FAIL $build: $name: $why\n";
      }
    }' "$build" "$junit" >>"$verdict_results"
}

# The end of every run, however it ends: the failing and skipped tests by name, then the verdict
# alone on the last line. Exits non-zero when anything failed.
verdict_say() {
  local status=${1:-0} passed failed skipped
  trap - EXIT
  if [ -n "$verdict_step" ]; then
    verdict_record FAIL "$verdict_step" "the run stopped here (exit status $status)"
  elif [ "$status" -ne 0 ] && ! grep -q '^FAIL ' "$verdict_results"; then
    verdict_record FAIL "scripts/test" "the run stopped early (exit status $status)"
  fi
  passed=$(grep -c '^PASS ' "$verdict_results" || true)
  failed=$(grep -c '^FAIL ' "$verdict_results" || true)
  skipped=$(grep -c '^SKIP ' "$verdict_results" || true)
  echo
  echo "== verdict =="
  if [ "$failed" -gt 0 ]; then
    echo "Failed:"
    sed -n 's/^FAIL /  /p' "$verdict_results"
  fi
  if [ "$skipped" -gt 0 ]; then
    echo "Skipped:"
    sed -n 's/^SKIP /  /p' "$verdict_results"
  fi
  rm -f "$verdict_results"
  local line="$passed passed, $failed failed"
  [ "$skipped" -eq 0 ] || line="$line, $skipped skipped"
  echo "$line"
  [ "$failed" -eq 0 ] || exit 1
  exit 0
}
