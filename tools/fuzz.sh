#!/bin/sh
# Builds the libFuzzer targets with clang in a build folder of its own and
# runs each for FUZZ_SECONDS (default 60): the archive reader, the raw-file
# reader, the drawing file's reader, the batch listing's reader, then the
# graph document file's reader, the plot-image block reader, then the
# readers of the output-listing and CSDF filters, the browser's readers of
# measurement results (a run's listing, a limits file), the text
# editor's line store, the PSpice translator, the component database, the
# ".sym" symbol files (libraries and old symbol files) and the layout
# design database.
#   BUILD_FUZZ    build folder (default: build-fuzz in the source tree)
#   FUZZ_SECONDS  how long to fuzz
#   FUZZ_JOBS     parallel fuzzing processes (default 1)
#   FUZZ_BUILD_JOBS  parallel compile jobs for the build (default 2)
#   FUZZ_TARGETS  the targets to run, of archive, rawfile, drawing, listing, grf,
#                 plotimage, pellmark, dorrik, measure, linestore, translator,
#                 components, symbolfile and layoutdb (default: all)
# Findings (crash-*, leak-*, timeout-*) land in each target's findings folder.
# Each target starts from its kept corpus (fuzz/corpus.tar.xz in its folder,
# minimised with -merge=1; the tests replay it). After a run worth keeping,
# minimise the grown corpus into an empty folder and pack it there again.
set -eu
case "${1:-}" in
  -h|--help)
    echo "usage: tools/fuzz.sh"
    echo "Builds and runs the fuzz targets; settings come from BUILD_FUZZ, FUZZ_SECONDS,"
    echo "FUZZ_JOBS, FUZZ_BUILD_JOBS and FUZZ_TARGETS (see the head of this script)."
    exit 0 ;;
esac

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD_FUZZ:-$ROOT/build-fuzz}
SECONDS_TO_RUN=${FUZZ_SECONDS:-60}
JOBS=${FUZZ_JOBS:-1}
BUILD_JOBS=${FUZZ_BUILD_JOBS:-2}
wants() {
  [ -z "${FUZZ_TARGETS:-}" ] && return 0
  case " $FUZZ_TARGETS " in *" $1 "*) return 0 ;; *) return 1 ;; esac
}

cmake -S "$ROOT" -B "$BUILD" -G Ninja \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVALEN_FUZZ=ON -DKORVALEN_TESTS=OFF -DKORVALEN_BENCH=OFF -DKORVALEN_WERROR=OFF
# Only the targets that run are built.
TARGETS=
# The graph document's reader is built with the digital viewer's classes
# linked in, so that stored buses are read rather than refused.
for t in archive rawfile drawing listing grf plotimage pellmark dorrik measure linestore translator components \
  symbolfile layoutdb; do
  if wants "$t"; then
    case $t in
      grf) TARGETS="$TARGETS digital_grf_fuzz" ;;
      measure) TARGETS="$TARGETS measure_output_fuzz" ;;
      linestore) TARGETS="$TARGETS line_store_fuzz" ;;
      components) TARGETS="$TARGETS component_database_fuzz" ;;
      symbolfile) TARGETS="$TARGETS symbol_file_fuzz" ;;
      layoutdb) TARGETS="$TARGETS layout_database_fuzz" ;;
      *) TARGETS="$TARGETS ${t}_fuzz" ;;
    esac
  fi
done
cmake --build "$BUILD" --parallel "$BUILD_JOBS" --target $TARGETS

if wants archive; then
WORK="$BUILD/fuzz/archive"
CORPUS="$WORK/corpus"
mkdir -p "$CORPUS" "$WORK/findings"

# Tokens of the format: tags and the registered class names.
cat > "$WORK/archive.dict" <<'DICT'
new_class="\xFF\xFF"
class_ref="\x01\x80"
big_tag="\xFF\x7F"
big_class="\x00\x00\x00\x80"
long_count="\xFF\xFF\xFF\xFF"
unicode="\xFF\xFE\xFF"
leaf="\x00\x00\x08\x00FuzzLeaf"
node="\x00\x00\x08\x00FuzzNode"
versioned="\x01\x00\x0D\x00FuzzVersioned"
other="\x01\x00\x09\x00FuzzOther"
dropper="\x00\x00\x0B\x00FuzzDropper"
DICT

# Seeds: a leaf, a node holding a leaf, a dropped object referred to again,
# two objects of one versionable class.
printf '\000\000\377\377\000\000\010\000FuzzLeaf\007\000\000\000\002hi' > "$CORPUS/seed-leaf"
printf '\001\000\377\377\000\000\010\000FuzzNode\001\000\377\377\000\000\010\000FuzzLeaf\001\000\000\000\000\000\000\000\000\000\000\000\002\000' > "$CORPUS/seed-node"
printf '\000\000\377\377\000\000\013\000FuzzDropper\377\377\000\000\010\000FuzzLeaf\001\000\000\000\000\001\004\000' > "$CORPUS/seed-dropper"
printf '\002\002\002\000\377\377\001\000\015\000FuzzVersioned\000\000\001\200\000\000' > "$CORPUS/seed-versioned"
tar xJf "$ROOT/platform/fuzz/corpus.tar.xz" -C "$CORPUS"

(cd "$WORK/findings" && "$BUILD/bin/archive_fuzz" -max_total_time="$SECONDS_TO_RUN" -max_len=8192 \
  -rss_limit_mb=2048 -timeout=10 -jobs="$JOBS" -workers="$JOBS" \
  -dict="$WORK/archive.dict" "$CORPUS")
fi

if wants rawfile; then
# The raw-file reader: seeded with the test suite's raw files, ASCII and
# binary, and the regression inputs kept from earlier runs.
RAW="$BUILD/fuzz/rawfile"
mkdir -p "$RAW/corpus" "$RAW/findings"
cp "$ROOT"/script/tests/data/*.raw "$ROOT"/script/tests/data/rawfile_regressions/* "$RAW/corpus/"
tar xJf "$ROOT/script/fuzz/corpus.tar.xz" -C "$RAW/corpus"
cat > "$RAW/rawfile.dict" <<'DICT'
title="Title: "
date="Date: "
plotname="Plotname: "
flags="Flags: "
real="real"
complex="complex"
unpadded="unpadded"
variables_count="No. Variables: "
points="No. Points: "
dimensions="Dimensions: "
command="Command: "
option="Option: "
variables="Variables:"
values="Values:"
binary="Binary:"
dims="dims="
scale="scale="
units="Units:"
DICT
(cd "$RAW/findings" && UBSAN_OPTIONS=halt_on_error=1 "$BUILD/bin/rawfile_fuzz" -max_total_time="$SECONDS_TO_RUN" \
  -max_len=32768 -rss_limit_mb=2048 -timeout=10 -jobs="$JOBS" -workers="$JOBS" \
  -dict="$RAW/rawfile.dict" "$RAW/corpus")
fi

# The drawing reader: seeded with the "Contents" streams of small drawings
# (one with labels, wires, a bus and a continuation) and the inputs of its
# earlier findings.
if wants drawing; then
DRAWING="$BUILD/fuzz/drawing"
mkdir -p "$DRAWING/corpus" "$DRAWING/findings"
cp "$ROOT/schematic/tests/data/contents_v18.bin" "$DRAWING/corpus/seed-contents"
cp "$ROOT"/schematic/fuzz/seeds/* "$ROOT"/schematic/tests/data/reader_findings/* "$DRAWING/corpus/"
tar xJf "$ROOT/schematic/fuzz/corpus.tar.xz" -C "$DRAWING/corpus"
cat > "$DRAWING/drawing.dict" <<'DICT'
header="Drav5Drwg.18"
old_header="Drav5Drwg.9"
new_class="\xFF\xFF"
config="\x00\x00\x0B\x00CDravConfig"
page="\x02\x80\x09\x00CDravPage"
layer="\x02\x80\x0A\x00CDravLayer"
long_count="\xFF\xFF\xFF\xFF"
big_coordinate="\xFF\xFF\xFF\x7F"
small_coordinate="\x00\x00\x00\x80"
DICT
# Every item class as a new class tag (schema, name).
for entry in 0:CDravLabel 0:CDravRelativeLabel 0:COPLabel 0:CRelOPLabel 0:CDravDspPointerLabel \
  0:CDravWire 0:CDravBus 0:CBusData 0:CDravBreakout 0:CDravCktPath 0:CDravGround 0:CDravTestPoint \
  0:CDravCPTestPt 0:CDravContinue 1:CDravPart 1:CDravSubdrawing 0:CDravArt 0:CDravLine 0:CDravRect \
  0:CDravOval 0:CDravPolyLn 0:CDravPolyGn 0:CDravBezier 0:CDravRoundRect 1:CDravOLEItem \
  0:CDravSymbol 0:CShapePin 0:CShapeText 0:CShapeLine 0:PartConnections 0:ConnectNode; do
  name=${entry#*:}
  printf 'class_%s="\\xFF\\xFF\\x%02X\\x00\\x%02X\\x00%s"\n' "$name" "${entry%%:*}" "${#name}" "$name" \
    >> "$DRAWING/drawing.dict"
done
(cd "$DRAWING/findings" && "$BUILD/bin/drawing_fuzz" -max_total_time="$SECONDS_TO_RUN" -max_len=16384 \
  -rss_limit_mb=2048 -timeout=10 -jobs="$JOBS" -workers="$JOBS" \
  -dict="$DRAWING/drawing.dict" "$DRAWING/corpus")
fi

# The batch listing's reader: seeded with a listing of three runs and the
# inputs of its earlier findings.
if wants listing; then
LISTING="$BUILD/fuzz/listing"
mkdir -p "$LISTING/corpus" "$LISTING/findings"
printf 'gain = 10.5 dB\nbw = 1.2e6\n\ngain = 10.1\nbw = 1.1e6\n\ngain = 9.9\r\nbw = -1.0e6\r\n' \
  > "$LISTING/corpus/seed-runs"
cp "$ROOT"/launcher/tests/data/listing_findings/* "$LISTING/corpus/"
tar xJf "$ROOT/launcher/fuzz/corpus.tar.xz" -C "$LISTING/corpus"
(cd "$LISTING/findings" && "$BUILD/bin/listing_fuzz" -max_total_time="$SECONDS_TO_RUN" -max_len=65536 \
  -rss_limit_mb=2048 -timeout=10 -jobs="$JOBS" -workers="$JOBS" "$LISTING/corpus")
fi

# The graph document file's reader (with the digital buses' class): seeded
# with saved documents of versions 4 and 6 (one holding buses) and hand-made
# files of the older versions.
if wants grf; then
GRF="$BUILD/fuzz/grf"
mkdir -p "$GRF/corpus" "$GRF/findings"
cp "$ROOT"/viewer/document/fuzz/seeds/* "$GRF/corpus/"
tar xJf "$ROOT/viewer/document/fuzz/corpus.tar.xz" -C "$GRF/corpus"
cat > "$GRF/grf.dict" <<'DICT'
header="\x0DTrova5Graph.4"
header6="\x0DTrova5Graph.6"
bare_header="\x0BTrova5Graph"
new_class="\xFF\xFF"
long_count="\xFF\xFF\xFF\xFF"
document="\x01\x00"
DICT
for name in CGraphPlot CSmithPlot CGraphTrace CSmithTrace CGraphVector CUnits CTextLabel CRichTextLabel \
  CPointLabel CRichPointLabel CDiffLabel CRichDiffLabel CStringArray CDigiBus; do
  printf 'class_%s="\\xFF\\xFF\\x00\\x00\\x%02X\\x00%s"\n' "$name" "${#name}" "$name" >> "$GRF/grf.dict"
done
(cd "$GRF/findings" && "$BUILD/bin/digital_grf_fuzz" -max_total_time="$SECONDS_TO_RUN" -max_len=16384 \
  -rss_limit_mb=2048 -timeout=10 -jobs="$JOBS" -workers="$JOBS" \
  -dict="$GRF/grf.dict" "$GRF/corpus")
fi

# The plot-image block reader: seeded with blocks of one, two and three axes
# (real and complex, with and without the optional value array).
if wants plotimage; then
PLOTIMAGE="$BUILD/fuzz/plotimage"
mkdir -p "$PLOTIMAGE/corpus" "$PLOTIMAGE/findings"
cp "$ROOT"/filters/plotimage/fuzz/seeds/* "$PLOTIMAGE/corpus/"
cat > "$PLOTIMAGE/plotimage.dict" <<'DICT'
header_end="\x48\x00\x00\x00"
slot_size="\x01\x02\x00\x00"
complex_flag="\x01\x00\x00\x00"
long_count="\xFF\xFF\xFF\xFF"
DICT
(cd "$PLOTIMAGE/findings" && "$BUILD/bin/plotimage_fuzz" -max_total_time="$SECONDS_TO_RUN" -max_len=16384 \
  -rss_limit_mb=2048 -timeout=10 -jobs="$JOBS" -workers="$JOBS" \
  -dict="$PLOTIMAGE/plotimage.dict" "$PLOTIMAGE/corpus")
fi

# The output-listing filter's reader: seeded with listings of every table
# kind (multi-table .PRINT, imaginary columns, distortion and noise).
if wants pellmark; then
PELLMARK="$BUILD/fuzz/pellmark"
mkdir -p "$PELLMARK/corpus" "$PELLMARK/findings"
cp "$ROOT"/filters/pellmark/fuzz/seeds/* "$PELLMARK/corpus/"
tar xJf "$ROOT/filters/pellmark/fuzz/corpus.tar.xz" -C "$PELLMARK/corpus"
cat > "$PELLMARK/pellmark.dict" <<'DICT'
end=".END"
print=".PRINT "
tran="TRAN"
ac="AC"
noise="NOISE"
disto="DISTO"
imaginary="IMAGINARY"
DICT
(cd "$PELLMARK/findings" && "$BUILD/bin/pellmark_fuzz" -max_total_time="$SECONDS_TO_RUN" -max_len=16384 \
  -rss_limit_mb=2048 -timeout=10 -jobs="$JOBS" -workers="$JOBS" \
  -dict="$PELLMARK/pellmark.dict" "$PELLMARK/corpus")
fi

# The CSDF filter's reader: seeded with files of one and several sections,
# test points, complex values and stepped sweeps.
if wants dorrik; then
DORRIK="$BUILD/fuzz/dorrik"
mkdir -p "$DORRIK/corpus" "$DORRIK/findings"
cp "$ROOT"/filters/dorrik/fuzz/seeds/* "$DORRIK/corpus/"
tar xJf "$ROOT/filters/dorrik/fuzz/corpus.tar.xz" -C "$DORRIK/corpus"
cat > "$DORRIK/dorrik.dict" <<'DICT'
header="#H"
names="#N"
values="#C"
units="#U"
end="#;"
sweepvar="SWEEPVAR="
nodes="NODES="
analysis="ANALYSIS="
DICT
(cd "$DORRIK/findings" && "$BUILD/bin/dorrik_fuzz" -max_total_time="$SECONDS_TO_RUN" -max_len=16384 \
  -rss_limit_mb=2048 -timeout=10 -jobs="$JOBS" -workers="$JOBS" \
  -dict="$DORRIK/dorrik.dict" "$DORRIK/corpus")
fi

# The browser's readers of measurement results: seeded with a listing of
# every test kind and a limits file.
if wants measure; then
MEASURE="$BUILD/fuzz/measure"
mkdir -p "$MEASURE/corpus" "$MEASURE/findings"
cp "$ROOT"/browser/fuzz/measure_seeds/* "$MEASURE/corpus/"
(cd "$MEASURE/findings" && "$BUILD/bin/measure_output_fuzz" -max_total_time="$SECONDS_TO_RUN" -max_len=16384 \
  -rss_limit_mb=2048 -timeout=10 -jobs="$JOBS" -workers="$JOBS" "$MEASURE/corpus")
fi

# The text editor's line store: files of mixed line ends, statements, words.
if wants linestore; then
LINESTORE="$BUILD/fuzz/linestore"
mkdir -p "$LINESTORE/corpus" "$LINESTORE/findings"
cp "$ROOT"/texteditor/fuzz/seeds/* "$LINESTORE/corpus/"
(cd "$LINESTORE/findings" && "$BUILD/bin/line_store_fuzz" -max_total_time="$SECONDS_TO_RUN" -max_len=4096 \
  -rss_limit_mb=2048 -timeout=10 -jobs="$JOBS" -workers="$JOBS" "$LINESTORE/corpus")
fi

# The PSpice translator: decks of models, subcircuits and analyses.
if wants translator; then
TRANSLATOR="$BUILD/fuzz/translator"
mkdir -p "$TRANSLATOR/corpus" "$TRANSLATOR/findings"
cp "$ROOT"/texteditor/translator/fuzz/seeds/* "$TRANSLATOR/corpus/"
(cd "$TRANSLATOR/findings" && "$BUILD/bin/translator_fuzz" -max_total_time="$SECONDS_TO_RUN" -max_len=8192 \
  -rss_limit_mb=2048 -timeout=10 -jobs="$JOBS" -workers="$JOBS" "$TRANSLATOR/corpus")
fi

# The component database: the staged databases of resistors and capacitors.
if wants components; then
COMPONENTS="$BUILD/fuzz/components"
mkdir -p "$COMPONENTS/corpus" "$COMPONENTS/findings"
cp "$ROOT"/browser/components/fuzz/seeds/* "$COMPONENTS/corpus/"
tar xJf "$ROOT/browser/components/fuzz/corpus.tar.xz" -C "$COMPONENTS/corpus"
(cd "$COMPONENTS/findings" && "$BUILD/bin/component_database_fuzz" -max_total_time="$SECONDS_TO_RUN" \
  -max_len=262144 -rss_limit_mb=2048 -timeout=10 -jobs="$JOBS" -workers="$JOBS" "$COMPONENTS/corpus")
fi

# Symbol files: a small symbol library and an old (7.x) symbol file, and
# the kept corpus (its own archive name beside the folder's other targets).
if wants symbolfile; then
SYMBOLFILE="$BUILD/fuzz/symbolfile"
mkdir -p "$SYMBOLFILE/corpus" "$SYMBOLFILE/findings"
cp "$ROOT"/schematic/symedit/fuzz/symbol_file_seeds/* "$SYMBOLFILE/corpus/"
tar xJf "$ROOT/schematic/symedit/fuzz/symbol_file_corpus.tar.xz" -C "$SYMBOLFILE/corpus"
(cd "$SYMBOLFILE/findings" && "$BUILD/bin/symbol_file_fuzz" -max_total_time="$SECONDS_TO_RUN" -max_len=16384 \
  -rss_limit_mb=2048 -timeout=10 -jobs="$JOBS" -workers="$JOBS" "$SYMBOLFILE/corpus")
fi

# The layout design database: a board's layout, part list and marker.
if wants layoutdb; then
LAYOUTDB="$BUILD/fuzz/layoutdb"
mkdir -p "$LAYOUTDB/corpus" "$LAYOUTDB/findings"
cp "$ROOT"/pcbbridge/fuzz/seeds/* "$LAYOUTDB/corpus/"
tar xJf "$ROOT/pcbbridge/fuzz/corpus.tar.xz" -C "$LAYOUTDB/corpus"
(cd "$LAYOUTDB/findings" && "$BUILD/bin/layout_database_fuzz" -max_total_time="$SECONDS_TO_RUN" -max_len=16384 \
  -rss_limit_mb=2048 -timeout=10 -jobs="$JOBS" -workers="$JOBS" "$LAYOUTDB/corpus")
fi
