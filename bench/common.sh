# Shared by run_benchmark and compare_commits: the tools, the boards and the
# timed round of one daily run. Expects root, build, tools and boards set.

fail() { echo "$(basename "$0"): $*" >&2; exit 2; }

# Release, but at -O2: gcc 12 at -O3 reports false -Wrestrict warnings inside
# std::string, which -Werror turns into errors.
release_flags=(-G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" -DZELK_TESTS=OFF)

# timeit (the stopwatch), floor (the least a run must do) and trivial (the
# cheapest process), compiled from bench/.
build_tools() {
  mkdir -p "$tools"
  local tool
  for tool in timeit floor trivial; do
    cc -O2 -Wall -Wextra -Werror -o "$tools/$tool" "$root/bench/$tool.c"
  done
}

# new_board NAME USERS CALLERS GENERATOR PROGRAM: a version '2' board with the
# caller last in both files and all four bulletins configured on drive C:,
# last run today.
new_board() {
  local dir=$boards/$1
  rm -rf "$dir"
  "$4" --out "$dir" --version 2 --users "$2" --callers "$3" --caller-last \
    --bulletins 'C:\' --program "$5" --last-run today
}

# configure_copy GENERATOR PROGRAM TARGET: a copy of PROGRAM configured as
# new_board configures the board's own.
configure_copy() {
  local scratch=$boards/.configure
  rm -rf "$scratch"
  "$1" --out "$scratch" --version 2 --users 1 --bulletins 'C:\' --program "$2" --last-run today
  mv "$scratch/zelk" "$3"
  rm -rf "$scratch"
}

# The caller's total_calls (bytes 215-218 of the last 512-byte record), set
# to a new value before every run so that each run logs a call.
set_total_calls() {
  local file=$1 users=$2 value=$3
  local bytes
  bytes=$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((value & 255)) $((value >> 8 & 255)) \
    $((value >> 16 & 255)) $((value >> 24 & 255)))
  printf "$bytes" | dd of="$file" bs=1 seek=$(((users - 1) * 512 + 215)) count=4 conv=notrunc status=none
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
maximum() { sort -n | tail -1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

calls=20000
# timed_run DIR USERS CALLERS PROGRAM: one daily run of PROGRAM on the board,
# as the BBS's batch starts it, after a new call count; leaves timeit's line
# in $timed and fails unless the run logged the call in place. (Not to be
# called in a subshell: the count must go on from run to run.)
timed_run() {
  local dir=$1 users=$2 callers=$3 program=$4
  calls=$((calls + 1))
  set_total_calls "$dir/_USER.CTL" "$users" "$calls"
  local line
  line=$(cd "$dir" && GTPATH='C:\' ZELK_DRIVE_C="$dir" "$tools/timeit" "$program" </dev/null 2>/dev/null)
  [ "${line##* }" = 0 ] || fail "$dir: the daily run ended with exit code ${line##* }"
  local log_size=$((callers * 66))
  [ "$(stat -c %s "$dir/ZELK.DAT")" = "$log_size" ] ||
    fail "$dir: ZELK.DAT no longer holds $callers callers (did the day change during the run?)"
  # The caller's record, the last one, must carry the count just set.
  [ "$(od -An -tu2 -j $((log_size - 4)) -N2 "$dir/ZELK.DAT" | tr -d ' ')" = $((calls & 65535)) ] ||
    fail "$dir: the run did not log the call"
  timed=$line
}

# timed_floor DIR: the floor of the board's run, for the bulletins it has:
# the same inputs read once, the caller's record (66 bytes) written back and
# flushed as the run's one flush, and files of the bulletins' sizes.
timed_floor() {
  local dir=$1
  local line
  line=$("$tools/timeit" "$tools/floor" "$dir/GT.CNF" "$dir/GTUSER.BBS" "$dir/_USER.CTL" "$dir/ZELK.DAT" \
    --record "$dir/ZELK.DAT" 66 -- \
    "$dir/FLOOR.ASC" "$(stat -c %s "$dir/TODAY.ASC")" "$dir/FLOOR.ANS" "$(stat -c %s "$dir/TODAY.ANS")")
  [ "${line##* }" = 0 ] || fail "$dir: the floor failed"
  echo "$line"
}

describe_boards() {
  mkdir -p "$boards"
  echo "== $(uname -sr), $(nproc) processors; boards in $boards:" \
    "$(findmnt -n -o FSTYPE,OPTIONS -T "$boards" 2>/dev/null | tr -s ' ' || echo 'file system unknown')"
}
