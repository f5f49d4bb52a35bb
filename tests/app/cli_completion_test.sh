#!/usr/bin/env bash
# The bash completion of vantrel-cli, called as bash calls it (COMP_WORDS, COMP_CWORD) in a
# scratch folder holding the bundled sample and a few other files.
# Usage: cli_completion_test.sh VANTREL_CLI COMPLETION_SCRIPT EXAMPLES_DIR
set -uo pipefail
cli=$(realpath "$1")
completion=$(realpath "$2")
examples=$(realpath "$3")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-completion.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
cp "$examples"/buildings.shp "$examples"/buildings.shx "$examples"/buildings.dbf .
for part in shp shx dbf; do cp buildings.$part "two words.$part"; done
cp buildings.shp ROOFS.SHP  # no table beside it
touch old.kml older.KMZ notes.txt
mkdir lots

# shellcheck source=/dev/null
source "$completion"
if ! complete -p vantrel-cli >/dev/null 2>&1; then
    echo "FAIL: the script does not register a completion for vantrel-cli"
    exit 1
fi

failures=0
# check WHAT EXPECTED CWORD WORD... : the completion at word CWORD of the line is EXPECTED
# (the candidates sorted, one space between them).
check() {
    local what=$1 expected=$2 cword=$3
    shift 3
    COMP_WORDS=("$@")
    COMP_CWORD=$cword
    COMPREPLY=()
    _vantrel_cli
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd' ')
    if [[ $got != "$expected" ]]; then
        echo "FAIL: $what"
        echo "  line:     $*"
        echo "  expected: $expected"
        echo "  got:      $got"
        ((++failures))
    fi
}
# at_end WHAT EXPECTED WORD... : the cursor on the last word.
at_end() {
    local what=$1 expected=$2
    shift 2
    local words=("$@")
    check "$what" "$expected" $((${#words[@]} - 1)) "$@"
}

# The options of convert as --help lists them, one per line under the command: those between
# the "convert" line and the next command's.
help_options=$("$cli" --help | sed -n '/^  convert /,/^  [a-z]/p' | sed -n 's/^      \(--[a-z-]*\).*/\1/p' |
               LC_ALL=C sort | paste -sd' ')
fields=$("$cli" fields buildings.shp | LC_ALL=C sort | paste -sd' ')
if [[ $help_options != *--field* || $help_options != *--height* || $fields != "FLOORS HEIGHT" ]]; then
    echo "FAIL: the program's own answers are not what the checks build on:"
    echo "  options: $help_options"
    echo "  fields:  $fields"
    exit 1
fi

at_end "commands and the options before one" "--help --version convert fields info" "$cli" ""
at_end "a command by its start" "convert" "$cli" co
at_end "the options before a command by their start" "--help" "$cli" --h
at_end "the input is a shapefile, in any case, or a folder" \
    "ROOFS.SHP buildings.shp lots two words.shp" "$cli" convert ""
at_end "the input by its start" "buildings.shp" "$cli" convert bu
at_end "the output is a KML or KMZ document, or a folder" "lots old.kml older.KMZ" \
    "$cli" convert buildings.shp ""
at_end "the output by its start" "old.kml older.KMZ" "$cli" convert buildings.shp ol
at_end "the options of convert are the ones --help lists" "$help_options" \
    "$cli" convert buildings.shp old.kml --
at_end "an option given once is not offered again" \
    "$(tr ' ' '\n' <<<"$help_options" | grep -vx -e --quiet | paste -sd' ')" \
    "$cli" convert buildings.shp --quiet old.kml --
at_end "--field takes the fields of the shapefile on the line" "$fields" \
    "$cli" convert buildings.shp old.kml --field ""
at_end "--field by the start of a field name" "HEIGHT" \
    "$cli" convert buildings.shp old.kml --field HE
check "--field with the shapefile after the cursor" "$fields" \
    3 "$cli" convert --field "" buildings.shp old.kml
at_end "the shapefile is found past the value of an option" "FLOORS" \
    "$cli" convert --height -3 buildings.shp old.kml --field F
at_end "a shapefile in quotes" "$fields" "$cli" convert "'two words.shp'" old.kml --field ""
at_end "a shapefile in double quotes" "$fields" "$cli" convert '"two words.shp"' old.kml --field ""
at_end "a shapefile with an escaped space" "$fields" "$cli" convert 'two\ words.shp' old.kml --field ""
# shellcheck disable=SC2088  # the ~ as typed on the line
HOME=$scratch at_end "a shapefile under ~" "$fields" "$cli" convert "~/buildings.shp" old.kml --field ""
at_end "no fields for a shapefile without a table" "" "$cli" convert ROOFS.SHP old.kml --field ""
at_end "no fields before a shapefile is named" "" "$cli" convert --field ""
at_end "--rings takes the layouts --help names" "organised stored" \
    "$cli" convert buildings.shp old.kml --rings ""
at_end "--breaks takes both of its alternatives" "equal quantile" \
    "$cli" convert buildings.shp old.kml --breaks ""
at_end "--encoding takes the encodings --help names" "CP932 CP949 CP950" \
    "$cli" convert buildings.shp old.kml --encoding CP9
at_end "--encoding by the start of a name" "UTF-8" "$cli" convert buildings.shp old.kml --encoding U
at_end "a free value completes to nothing" "" "$cli" convert buildings.shp old.kml --height ""
at_end "a value that looks like an option is still the value" "" \
    "$cli" convert buildings.shp old.kml --height --
at_end "a path after a switch" "old.kml older.KMZ" "$cli" convert --quiet buildings.shp ol
at_end "the options of info" "--no-reproject" "$cli" info buildings.shp --
at_end "fields takes a shapefile" "ROOFS.SHP buildings.shp lots two words.shp" "$cli" fields ""
at_end "nothing past the last path" "" "$cli" fields buildings.shp ""
at_end "nothing after an unknown command" "" "$cli" paint ""
at_end "nothing from a program that does not run" "" "$scratch/missing-cli" ""

# A vantrel-cli whose help has grown: a new command, new options taking fields and lists of
# them, a new literal value. The completion follows the help without being told.
cat >grown-cli <<EOF
#!/usr/bin/env bash
if [[ \$1 == --help ]]; then
  cat <<'HELP'
Usage: vantrel-cli convert SHP KML [OPTION]...
  or:  vantrel-cli fields SHP
  or:  vantrel-cli check SHP [--strict]
  or:  vantrel-cli --help | --version | --list-formats

Commands:
  convert SHP KML   Write the document.
      --field NAME   height field
      --color-by FIELD
                     colour each polygon by this field
      --name FIELD   placemark names from this field
      --attributes NAME,...
                     fields written as extended data, separated by commas
      --rings stored  write rings as stored (or --rings organised, --rings flat)
  fields SHP        List the fields.
  check SHP         Check the shapefile.

Exit status: 0.
HELP
  exit 0
fi
exec "$cli" "\$@"
EOF
chmod +x grown-cli
grown=$scratch/grown-cli
at_end "a new command and a new option before any" \
    "--help --list-formats --version check convert fields" "$grown" ""
at_end "a new command's options from its usage line" "--strict" "$grown" check buildings.shp --
at_end "new options of convert" "--attributes --color-by --field --name --rings" \
    "$grown" convert buildings.shp old.kml --
# A height takes the non-text fields; the others any field, text ones too.
all_fields="FLOORS HEIGHT NAME"
at_end "--color-by takes any field" "$all_fields" "$grown" convert buildings.shp old.kml --color-by ""
at_end "--name takes a field" "HEIGHT" "$grown" convert buildings.shp old.kml --name H
at_end "--attributes takes any field" "$all_fields" "$grown" convert buildings.shp old.kml --attributes ""
at_end "--attributes goes on after a comma, without the fields already listed" "HEIGHT,FLOORS HEIGHT,NAME" \
    "$grown" convert buildings.shp old.kml --attributes HEIGHT,
at_end "--attributes after a comma by the start of a name" "FLOORS,HEIGHT" \
    "$grown" convert buildings.shp old.kml --attributes FLOORS,H
at_end "literal values gathered from the whole help" "flat organised stored" \
    "$grown" convert buildings.shp old.kml --rings ""

if ((failures)); then
    echo "$failures completion check(s) failed"
    exit 1
fi
echo "completion checks passed"
