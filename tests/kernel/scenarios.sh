# The scenarios the guest runs on its real /dev/mem, and the helpers they share (sourced by init).
# A scenario is a function s_NAME; the host names it in a boot's list. It reports through the
# serial console: "@@ok NAME", or one "@@FAIL NAME: ..." line per check that went wrong. The host
# types the keys that a session asks for ("@@keys HEX@@") once the program is in raw mode.
# A new scenario: a function here, its name in a boot's list in kernel_test.cc, and any new
# program of the board's build in that file's progs.

# The guest's serial terminal, the host's pipe at its other end, and the kernel's System RAM as
# the host expects /proc/iomem to show it, both from the kernel's command line.
TTY=/dev/$(sed -n 's/.*console=\([^ ,]*\).*/\1/p' /proc/cmdline)
RAM=$(sed -n 's/.*con6\.ram=\([^ ]*\).*/\1/p' /proc/cmdline)

# The registers, by physical address, as the board test knows them.
MEMIF=0xFF210000 # address; right half at +4, left half at +8
RH=0xFF210004
LH=0xFF210008
LED=0xFF210040
SW=0xFF210080

# A bus error: the machine's message, exit status 1, the terminal restored.
BUSERR_RC=1
BUSERR_OUT='1234/\r\n\r'
BUSERR_ERR="ERROR: /dev/mem: nothing answers behind the FPGA bridge (bus error): check that the FPGA holds the machine's design and that the lightweight HPS-to-FPGA bridge is enabled"
BUSERR_TTY=restored

run() {
	scen=$1
	failed=0
	if type "s_$1" >/dev/null 2>&1; then
		"s_$1"
	else
		fail "no such scenario"
	fi
	[ $failed = 0 ] && echo "@@ok $1"
}

fail() {
	echo "@@FAIL $scen: $*"
	failed=1
}

# expect WHAT GOT WANT
expect() {
	[ "$2" = "$3" ] || fail "$1: got '$2', want '$3'"
}

# The bytes of a printf format, in hex.
hex() {
	printf "$1" | hexdump -v -e '/1 "%02x"'
}

# A register as devmem shows it, and a value as devmem would show it.
reg() {
	devmem "$1" 32
}

word() {
	printf '0x%08X' "$1"
}

alive() {
	[ -e /proc/$1/stat ] && ! grep -q '^[0-9]* ([^)]*) Z' /proc/$1/stat 2>/dev/null
}

# The board's names over the guest's own (a virt machine's), as the kernel of a DE10-Nano has them.
board_dt() {
	grep -q ' /proc/device-tree/compatible \| /sys/firmware/devicetree/base/compatible ' /proc/mounts && return
	printf 'terasic,de10-nano\0altr,socfpga-cyclone5\0altr,socfpga\0' >/tmp/compatible
	mount --bind /tmp/compatible /proc/device-tree/compatible || fail "cannot bind the board's names"
}

# Where the kernel's RAM is, from /proc/iomem: the registers' page at 0xFF210000 lies in it or not.
ram() {
	grep ' : System RAM$' /proc/iomem | sed 's/ .*//'
}

# session KEYS [PROGRAM ARGS...]: the program (con6 by default) on the serial terminal, its standard
# output and error to files; once it has the terminal in raw mode the host types KEYS (a printf
# format). Sets rc, out (hex), err, before and after (stty -g) and during (stty -a while raw, empty
# if the program never set it).
session() {
	keys=$1
	shift
	[ $# = 0 ] && set -- con6
	before=$(stty -g <$TTY)
	"$@" <$TTY >/tmp/out 2>/tmp/err &
	pid=$!
	during=
	n=0
	while alive $pid && [ $n -lt 200 ]; do
		if [ "$(stty -g <$TTY)" != "$before" ]; then
			during=$(stty -a <$TTY 2>/dev/null | tr '\n' ' ')
			echo "@@keys $(hex "$keys")@@"
			break
		fi
		usleep 50000
		n=$((n + 1))
	done
	n=0
	while alive $pid && [ $n -lt 400 ]; do
		usleep 50000
		n=$((n + 1))
	done
	alive $pid && { fail "$1 still running after 20 s: killed"; kill -9 $pid; }
	wait $pid
	rc=$?
	after=$(stty -g <$TTY)
	out=$(hexdump -v -e '/1 "%02x"' /tmp/out)
	err=$(cat /tmp/err)
}

# The terminal as it was, and raw while the program ran: no line editing, echo, signals or
# output processing.
expect_raw_and_back() {
	expect "settings after" "$after" "$before"
	for f in -icanon -echo -isig -opost -icrnl -ixon; do
		case " $during " in
		*" $f "*) ;;
		*) fail "not raw while it ran: no $f in '$during'" ;;
		esac
	done
}

# The names of the guest's own device tree, as the guard quotes them.
quoted() {
	tr '\0' '\n' </proc/device-tree/compatible | awk '{ if (NR > 1) printf ", "; printf "\"%s\"", $0 }'
}

# The guest's own device tree, a virt machine's or an i.MX6's: refused before "/dev/mem" is opened.
# "/dev/mem" is a FIFO meanwhile, and a reader blocked in opening it would wake at anyone's open.
s_guard() {
	case $(quoted) in
	'"linux,dummy-virt"' | '"fsl,imx6q-sabrelite", "fsl,imx6q"') ;;
	*) fail "the guest's names: $(quoted)" ;;
	esac
	devmem $MEMIF 32 0xDEADBEEF
	rm /dev/mem
	mkfifo /dev/mem
	rm -f /tmp/opened
	(exec 3</dev/mem && echo opened >/tmp/opened) &
	watcher=$!
	session '1234/5\r\032'
	usleep 500000
	[ -e /tmp/opened ] && fail "/dev/mem was opened"
	# The watcher does see an open, within that time.
	exec 4<>/dev/mem
	usleep 500000
	exec 4<&-
	[ -e /tmp/opened ] || fail "the watcher saw no open of its own FIFO"
	kill $watcher 2>/dev/null
	wait $watcher
	rm /dev/mem
	mknod -m 600 /dev/mem c 1 1
	expect status $rc 1
	expect stderr "$err" "ERROR: /proc/device-tree/compatible says $(quoted): not a Cyclone V SoC"
	expect stdout "$out" ''
	expect "raw mode" "$during" ''
	expect "settings after" "$after" "$before"
	expect "memory address register" "$(reg $MEMIF)" 0xDEADBEEF
}

# The registers' page plain memory (the RAM ends below it): a session on the serial terminal, with an
# erase character of its own, deposits into the registers and examines the switches; busybox's
# devmem reads back what it left.
s_session() {
	expect "RAM" "$(ram)" "$RAM"
	board_dt
	for r in $MEMIF $RH $LH $LED; do devmem $r 32 0; done
	devmem $SW 32 0x89ABCDEF
	stty erase '^H' <$TTY
	session '1234/123456765439\b2\r1000000/777777777777\r1000001[\032'
	expect status $rc 0
	expect stderr "$err" ''
	expect stdout "$out" "$(hex '1234/   0   123456765439\b \b2\r\n\r1000000/   0   777777777777\r\n\r1000001[   21152746757   \n')"
	expect_raw_and_back
	expect "memory address" "$(reg $MEMIF)" "$(word 01234)"
	expect "right half" "$(reg $RH)" "$(word 0765432)"
	expect "left half" "$(reg $LH)" "$(word 0123456)"
	expect "LEDs" "$(reg $LED)" 0xFFFFFFFF
	expect "switches" "$(reg $SW)" 0x89ABCDEF
	stty erase '^?' <$TTY
}

# The registers' page in the kernel's RAM: CONFIG_STRICT_DEVMEM refuses the mapping, before raw
# mode.
s_strict() {
	expect "RAM" "$(ram)" "$RAM"
	board_dt
	session '1234/5\r\032'
	expect status $rc 1
	expect stderr "$err" 'ERROR: mmap() failed...'
	expect stdout "$out" ''
	expect "raw mode" "$during" ''
	expect "settings after" "$after" "$before"
}

# Nothing at the registers' page: it maps, and the first access is an external abort, a bus error.
s_buserr() {
	expect "RAM" "$(ram)" "$RAM"
	board_dt
	session '1234/'
	expect status $rc $BUSERR_RC
	expect stderr "$err" "$BUSERR_ERR"
	expect stdout "$out" "$(hex "$BUSERR_OUT")"
	[ -n "$during" ] || fail "never in raw mode"
	if [ $BUSERR_TTY = restored ]; then
		expect_raw_and_back
	else
		[ "$after" != "$before" ] || fail "the terminal restored, which the console did not do"
		stty "$before" <$TTY
	fi
}

# The loader meets the same bus error at its first deposit: the same message, exit 1.
s_loadbus() {
	board_dt
	printf '1234/ 1\n' >/tmp/one.txt
	con6-load /tmp/one.txt </dev/null >/tmp/out 2>/tmp/err
	expect status $? 1
	expect stdout "$(cat /tmp/out)" ''
	expect stderr "$(cat /tmp/err)" "$BUSERR_ERR"
}

# The registers' page plain memory: con6-load of a one-word file lands at the registers and
# verifies (behind memory the registers read back the last word written, so one word verifies).
s_load() {
	expect "RAM" "$(ram)" "$RAM"
	board_dt
	printf '1234/ 123456765432\n' >/tmp/one.txt
	con6-load /tmp/one.txt </dev/null >/tmp/out 2>/tmp/err
	expect status $? 0
	expect stdout "$(cat /tmp/out)" '/tmp/one.txt: octal text, 1 word in 1 block, 1234-1234: loaded and verified'
	expect stderr "$(cat /tmp/err)" ''
	expect "memory address" "$(reg $MEMIF)" "$(word 01234)"
	expect "right half" "$(reg $RH)" "$(word 0765432)"
	expect "left half" "$(reg $LH)" "$(word 0123456)"
}

# The on-chip RAM at 0xFFFF0000 held by its driver, as on a Cyclone V: a strict kernel refuses a
# mapping over it, and the programs, which map only the registers' page, start all the same.
s_sram() {
	expect "on-chip RAM" "$(grep -c '^ffff0000-ffffffff : ffff0000.sram' /proc/iomem)" 1
	devmem 0xFFFF0000 32 >/dev/null 2>&1 && fail "devmem read the on-chip RAM its driver holds"
	board_dt
}

# con6-dump reads the word s_load left at the registers.
s_dump() {
	board_dt
	con6-dump 1234 1234 - </dev/null >/tmp/out 2>/tmp/err
	expect status $? 0
	expect stdout "$(cat /tmp/out)" '1234/ 123456765432 ; XX123 11,765432(16)'
	expect stderr "$(cat /tmp/err)" ''
}
