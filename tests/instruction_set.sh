#!/bin/sh
# Fails when the program's disassembly holds an instruction of the given
# pattern. Usage: instruction_set.sh OBJDUMP PROGRAM PATTERN
#
# Passed over: the Windows C runtime's number conversions (gdtoa), whose
# "rep bsf" has the byte form of tzcnt; processors without BMI1 run it as
# bsf, the same for the non-zero values it is given there.
"$1" -d --no-show-raw-insn "$2" | awk -v pattern="$3" '
    /^[0-9a-f]+ <.*>:$/ { name = $2; next }
    name ~ /^<(__strtodg|__[a-z0-9_]+_D2A)>:$/ { next }
    $0 ~ pattern { print name, $0; bad = 1 }
    END { exit bad }'
