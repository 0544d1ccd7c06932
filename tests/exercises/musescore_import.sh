#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Projeto Tonivel
# SPDX-License-Identifier: GPL-3.0-or-later
# The MusicXML of an exercise imported by MuseScore 3 from Debian, on a virtual X server:
# printed to PDF without a message, the degrees under the staff, and the score it made,
# written back as MusicXML, holding the four voices note for note.
#   musescore_import.sh SAMPLE_PROGRAM WORK_FOLDER
set -euo pipefail
sample=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
cd "$work"
"$sample" exercise.musicxml

convert() {
    # Its settings and caches in the work folder, not the user's.
    XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
        QT_QPA_PLATFORM=xcb timeout 300 xvfb-run -a mscore3 -o "$1" exercise.musicxml >"$2" 2>&1
}
convert exercise.pdf pdf.log
convert back.musicxml back.log
# What MuseScore says beyond its own progress lines is a warning about the file.
for log in pdf.log back.log; do
    if grep -v -e '^convert <' -e '^	to <' -e '^\.\.\. success!' -e 'XDG_RUNTIME_DIR' "$log" | grep -q .; then
        echo "MuseScore disse ao importar:" >&2
        cat "$log" >&2
        exit 1
    fi
done

# The degrees, read without their spaces: the reader may join "V / V" into one word.
text=$(pdftotext exercise.pdf - | tr -d ' ')
for degree in "V7/IV" "V/V" "V7" "IV"; do
    grep -qF "$degree" <<<"$text" || { echo "o PDF não mostra o grau $degree" >&2; exit 1; }
done

# The score as MuseScore holds it: in each of the six measures, as many pitched notes as
# the exercise has (four, and three where the contralto rests), on two staves.
python3 - exercise.musicxml back.musicxml <<'PY'
import sys, xml.etree.ElementTree as ET
def measures(path):
    part = ET.parse(path).getroot().find('part')
    found = []
    for measure in part.findall('measure'):
        notes = [(n.findtext('pitch/step'), n.findtext('pitch/octave'), n.findtext('staff'))
                 for n in measure.findall('note') if n.find('pitch') is not None]
        found.append(sorted(notes))
    return found
ours, theirs = measures(sys.argv[1]), measures(sys.argv[2])
if ours != theirs:
    sys.exit(f"MuseScore leu outras notas:\n{ours}\n{theirs}")
if [len(m) for m in ours] != [4, 4, 3, 4, 4, 4]:
    sys.exit(f"o exemplo não tem as vozes esperadas: {[len(m) for m in ours]}")
PY
echo "MuseScore 3 importou o exercício com as quatro vozes."
