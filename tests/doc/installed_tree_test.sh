#!/usr/bin/env bash
# Installs the build given as $1 into a temporary folder and looks at it as a user would:
# each manual page through `man`, the bash completion loaded and asked, and the installed
# quorl run (and its picture modules). Prints what it got when a check fails; exits non-zero then.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
check() {  # check WHAT EXPECTED ACTUAL: ACTUAL must contain EXPECTED
    if [[ $3 != *"$2"* ]]; then
        printf 'FAIL %s: expected to find\n  %s\nin\n%s\n' "$1" "$2" "$3"
        failures=$((failures + 1))
    fi
}

cmake --install "$build" --prefix "$prefix" >/dev/null

declare -A names=(
    [quorl]="quorl - print pictures on the card printer"
    [quorl-print]="quorl-print - print pictures on cards"
    [quorl-printer]="quorl-printer - list, add, change and remove card printers"
    [quorl-settings]="quorl-settings - change a card printer's printing defaults through its driver"
    [quorl-view]="quorl-view - check a card printer job and render its cards"
    [quorlcfg]="quorlcfg - the card printer's configuration program"
)
for page in "${!names[@]}"; do
    text=$(MANPATH="$prefix/share/man" MANWIDTH=200 MANPAGER=cat man "$page" 2>&1 | col -b)
    check "man $page" "${names[$page]}" "$text"
done
text=$(MANPATH="$prefix/share/man" MANWIDTH=200 MANPAGER=cat man quorl 2>&1 | col -b)
check "exit statuses in man quorl" "130 (143)" "$text"
check "environment in man quorl" "QUORL_PRINTER" "$text"

text=$(MANPATH="$prefix/share/man" MANWIDTH=200 MANPAGER=cat man quorlcfg 2>&1 | col -b)
check "units in man quorlcfg" "tenths of a millimetre" "$text"
check "command line in man quorlcfg" 'quorlcfg USB001 "Card A"' "$text"

# The interface driver's files beside it: the configuration program it starts by full
# path, its help files, and the preview picture, whose path the picture loader takes only
# up to 127 bytes.
lib=$(dirname "$(readlink -f "$prefix/bin/quorl")")
for file in quorlui.so quorlcfg QUORL.HLP VANTORIX.HLP QLGREY.BMP; do
    check "installed beside quorlui.so" "$file" "$(ls "$lib")"
done
preview="$lib/QLGREY.BMP"
if ((${#preview} > 127)); then
    printf 'FAIL the installed preview path is %d bytes: %s\n' "${#preview}" "$preview"
    failures=$((failures + 1))
fi
check "installed quorlcfg runs" "cfgPrintingArea1" "$(QUORL_HOME="$prefix/home" "$lib/quorlcfg" "QUORL Card" --show)"

# The installed program finds its driver and reads both version records.
version=$("$prefix/bin/quorl" --version)
check "installed quorl --version" "quorldrv.so 3.0.0.15" "$version"
check "installed quorl --version" "quorlui.so 3.0.0.15" "$version"

# Completion: the script loads in a plain bash and completes commands, option words and
# printer names (from the installed quorl, on a store of a temporary QUORL_HOME).
complete_line() {  # complete_line WORD...: the completions of the last word
    QUORL_HOME="$prefix/home" PATH="$prefix/bin:$PATH" bash --norc --noprofile -c '
        source "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _quorl
        printf "%s\n" "${COMPREPLY[@]}"' completion \
        "$prefix/share/bash-completion/completions/quorl" "$@"
}
QUORL_HOME="$prefix/home" "$prefix/bin/quorl" printer add "Front Desk" --port "$prefix/desk.prn"
check "complete quorl pr" $'print\nprinter' "$(complete_line quorl pr)"
check "complete --halftone" $'threshold\nordered\ndiffusion\nstandard' "$(complete_line quorl print --halftone '')"
check "complete --resample n" "nearest" "$(complete_line quorl print --resample n)"
check "complete printer default" $'Front Desk\nQUORL Card' "$(complete_line quorl printer default '')"
check "complete set-data values" "Halftone setup" "$(complete_line quorl printer set-data 'QUORL Card' '')"
check "complete quorl s" "settings" "$(complete_line quorl s)"
check "complete printer pro" "properties" "$(complete_line quorl printer pro)"
check "complete settings printer" $'Front Desk\nQUORL Card' "$(complete_line quorl settings '')"
check "complete settings --ad" "--adjust" "$(complete_line quorl settings Desk --ad)"
check "complete settings items" $'Orientation=\nSource=' "$(complete_line quorl settings Desk '')"
check "complete print --as" "--ask" "$(complete_line quorl print --as)"

# PDF, GIF, TIFF and WebP pictures are read by the modules beside the program, which loads
# each only for its pictures: the program itself needs none of their libraries, and without
# the modules a PNM card still prints while a PDF or a GIF is refused with the reason.
python3 - "$prefix/card.pdf" <<'PDF'
import sys
objects = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 243 153] /Contents 4 0 R >>"]
content = "0 g\n20 20 100 60 re f\n"
objects.append("<< /Length %d >>\nstream\n%sendstream" % (len(content), content))
text, offsets = "%PDF-1.4\n", []
for number, body in enumerate(objects, 1):
    offsets.append(len(text))
    text += "%d 0 obj\n%s\nendobj\n" % (number, body)
xref = len(text)
text += "xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1) + "".join("%010d 00000 n \n" % o for o in offsets)
text += "trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
open(sys.argv[1], "w").write(text)
PDF
printf 'P6\n1 1\n255\n\0\0\0' >"$prefix/dot.ppm"
printf 'GIF89a\1\0\1\0\0\0\0;' >"$prefix/dot.gif"
print_card() {  # print_card PICTURE OUTPUT: quorl's messages and its exit status
    QUORL_HOME="$prefix/home" "$prefix/bin/quorl" print -o "$2" "$1" 2>&1 && echo "exit 0" || echo "exit $?"
}
for file in quorlpdf.so quorlformats.so; do
    check "installed beside quorl" "$file" "$(ls "$lib")"
done
needed=$(readelf -d "$lib/quorl" | grep NEEDED)
if [[ $needed == *poppler* || $needed == *gif* || $needed == *tiff* || $needed == *webp* ]]; then
    printf 'FAIL quorl itself needs a library of the picture modules:\n%s\n' "$needed"
    failures=$((failures + 1))
fi
check "installed quorl prints a PDF" "1 card sent" "$(print_card "$prefix/card.pdf" "$prefix/pdf.prn")"
rm "$lib/quorlpdf.so" "$lib/quorlformats.so"
check "a PNM card without the picture modules" "exit 0" "$(print_card "$prefix/dot.ppm" "$prefix/dot.prn")"
refused=$(print_card "$prefix/dot.gif" "$prefix/refused.prn")
check "a GIF without its module" "dot.gif: the GIF, TIFF and WebP reader cannot be loaded: $lib/quorlformats.so: cannot open" "$refused"
check "a GIF without its module" "exit 1" "$refused"
refused=$(print_card "$prefix/card.pdf" "$prefix/refused.prn")
check "a PDF without the PDF module" "card.pdf: the PDF reader cannot be loaded: $lib/quorlpdf.so: cannot open" "$refused"
check "a PDF without the PDF module" "exit 1" "$refused"

if ((failures > 0)); then exit 1; fi
echo "installed tree: manual pages, completion and program as expected"
