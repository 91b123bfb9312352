# Sourced by the timing scripts: sizes NAME CALL prints the sizes of the calls named (read or write) on the file
# whose name matches NAME, comma-separated, from the strace log calls.log in the current folder.
sizes() {
  awk -v name="$1" -v call="$2" '
    $0 ~ "^openat\\(.*\"" name { fd = $NF }
    $0 ~ "^" call "\\(" { split($0, a, /[(,]/); if (a[2] == fd) { list = list sep $NF; sep = "," } }
    /^close\(/ { split($0, a, /[()]/); if (a[2] == fd) fd = -1 }
    END { print list }' calls.log
}
