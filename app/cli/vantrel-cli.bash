# bash completion for vantrel-cli                          -*- shell-script -*-
#
# The commands, their options and what each option takes are read from the program's own
# --help each time, so the completion offers what the vantrel-cli on the line understands:
#   Usage: PROG COMMAND PLACEHOLDER... [--option ARG]...   the commands and their paths
#     or:  PROG --help | --version                         options before any command
#   Commands:
#     command ...                                          a command's block, then
#         --option ARG  description                        options of that command
# An ARG in capitals is a placeholder (SHP, KML, NAME, TEXT, ...); in small letters it is one
# of the option's literal values, which are gathered from everywhere --help writes the option
# followed by such a word ("--rings stored", "--rings organised"), and from an ARG of
# alternatives ("quantile|equal"). A section "Names --option takes ...:" lists, on the lines
# indented below it, the names an option of a placeholder ARG takes (--encoding's).
# Paths: SHP completes .shp files, KML and KMZ .kml and .kmz files, FILE any file, DIR folders.
# Field names come from `vantrel-cli fields SHP` for the SHP already on the line.

# Options whose value is a field of the shapefile's table, whatever their placeholder says.
_vantrel_cli_field_options=" --field --name --color-by --attributes "

# Reads PROG --help into the caller's _vc_* variables:
#   _vc_commands  the commands, then the options usable before a command
#   _vc_places    "command PLACEHOLDER PLACEHOLDER..." lines
#   _vc_options   "command option ARG" lines (ARG empty for a switch)
#   _vc_values    "option value" lines, for options that take literal values
_vantrel_cli_read_help() {
    local prog=$1 help line rest word words command="" in_commands=0 names_of=""
    help=$(LC_ALL=C "$prog" --help 2>/dev/null) || return 1
    _vc_commands="" _vc_places="" _vc_options="" _vc_values=""
    local re_usage='^(Usage:|[[:space:]]+or:)[[:space:]]+[^[:space:]]+[[:space:]]+(.*)$'
    local re_command='^  ([a-z][a-z0-9-]*)([[:space:]]|$)'
    local re_option='^ {3,8}(--[a-z0-9][a-z0-9-]*)( ([^[:space:]]+))?( {2,}.*)?$'
    while IFS= read -r line; do
        if [[ $line =~ $re_usage ]]; then
            rest=${BASH_REMATCH[2]}
            read -r -a words <<<"$rest"
            if [[ $rest == -* ]]; then
                for word in "${words[@]}"; do
                    [[ $word == --* ]] && _vc_commands+=" $word"
                done
                continue
            fi
            command=${words[0]}
            _vc_commands+=" $command"
            local places="" in_bracket=0 pending=""
            for word in "${words[@]:1}"; do
                if [[ $word == \[--* ]]; then
                    pending=${word#[}
                    pending=${pending%]}
                    if [[ $word == *"]" ]]; then
                        _vc_options+="$command $pending "$'\n'
                        pending=""
                    else
                        in_bracket=1
                    fi
                elif ((in_bracket)); then
                    _vc_options+="$command $pending ${word%]}"$'\n'
                    [[ $word == *"]" ]] && in_bracket=0 pending=""
                elif [[ $word =~ ^[A-Z][A-Z0-9_]*(\|[-A-Za-z0-9_./]+)*$ ]]; then
                    # KML|KMZ|-: the first of the alternatives names the place.
                    places+=" ${word%%|*}"
                fi
            done
            _vc_places+="$command$places"$'\n'
        elif [[ $line =~ ^Names\ (--[a-z0-9-]+)\ takes ]]; then
            names_of=${BASH_REMATCH[1]}
        elif [[ -n $names_of && $line == "  "?* ]]; then
            for word in $line; do
                _vc_values+="$names_of $word"$'\n'
            done
        elif [[ -n $names_of ]]; then
            names_of=""
        elif [[ $line == Commands:* ]]; then
            in_commands=1 command=""
        elif ((in_commands)) && [[ -z $line ]]; then
            in_commands=0
        elif ((in_commands)) && [[ $line =~ $re_command ]]; then
            command=${BASH_REMATCH[1]}
        elif ((in_commands)) && [[ -n $command && $line =~ $re_option ]]; then
            _vc_options+="$command ${BASH_REMATCH[1]} ${BASH_REMATCH[3]}"$'\n'
        fi
    done <<<"$help"

    # Literal values: every "--option word" in the text, for options whose ARG is a word.
    local option arg
    while read -r command option arg; do
        [[ $arg =~ ^[a-z] ]] || continue
        local text=$help value alternatives
        if [[ $arg == *\|* ]]; then
            IFS='|' read -r -a alternatives <<<"$arg"
            for value in "${alternatives[@]}"; do
                [[ $'\n'$_vc_values == *$'\n'"$option $value"$'\n'* ]] || _vc_values+="$option $value"$'\n'
            done
        fi
        while [[ $text =~ (^|[^a-z0-9-])$option\ ([a-z][a-z0-9-]*) ]]; do
            value=${BASH_REMATCH[2]}
            [[ $'\n'$_vc_values == *$'\n'"$option $value"$'\n'* ]] || _vc_values+="$option $value"$'\n'
            text=${text#*"${BASH_REMATCH[0]}"}
        done
    done <<<"$_vc_options"
    return 0
}

# The argument an option of a command takes: its ARG, empty for a switch; fails when the
# command has no such option.
_vantrel_cli_option_arg() {
    local command option arg
    while read -r command option arg; do
        if [[ $command == "$1" && $option == "$2" ]]; then
            printf '%s' "$arg"
            return 0
        fi
    done <<<"$_vc_options"
    return 1
}

# A word of the line as the shell would pass it: quotes and backslashes taken out, ~ expanded.
_vantrel_cli_unquote() {
    local word=$1
    case $word in
        \'*) word=${word#\'} word=${word%\'} ;;
        \"*) word=${word#\"} word=${word%\"} ;;
        *\\*) word=$(printf '%s' "$word" | sed 's/\\\(.\)/\1/g') ;;
    esac
    # shellcheck disable=SC2088  # a literal ~, expanded here
    [[ $word == "~" || $word == "~/"* ]] && word=$HOME${word:1}
    printf '%s' "$word"
}

# Files whose names end in one of the given extensions (any case), and folders to go into.
_vantrel_cli_files() {
    local cur=$1 file files lower ext
    shift
    compopt -o filenames 2>/dev/null
    mapfile -t files < <(compgen -f -- "$cur")
    for file in "${files[@]}"; do
        if [[ -d $file ]]; then
            COMPREPLY+=("$file")
            continue
        fi
        (($#)) || { COMPREPLY+=("$file"); continue; }
        lower=${file,,}
        for ext in "$@"; do
            if [[ $lower == *."$ext" ]]; then
                COMPREPLY+=("$file")
                break
            fi
        done
    done
}

# Field names of SHP's table; with list set, the last name of a comma-separated list. A height
# (--field) takes the non-text fields `fields` lists; the other options any field, as
# `fields --all` lists them in the user's locale, its name first on each line.
_vantrel_cli_fields() {
    local prog=$1 shp=$2 cur=$3 list=$4 option=$5 names name prefix="" chosen=","
    [[ -n $shp ]] || return 0
    if [[ $option == --field ]]; then
        mapfile -t names < <(LC_ALL=C "$prog" fields "$shp" 2>/dev/null)
    else
        mapfile -t names < <("$prog" fields --all "$shp" 2>/dev/null | cut -f1)
    fi
    if [[ -n $list ]]; then
        [[ $cur == *,* ]] && prefix=${cur%,*},
        chosen=",$prefix"
        cur=${cur##*,}
        compopt -o nospace 2>/dev/null
    fi
    for name in "${names[@]}"; do
        [[ $chosen == *",$name,"* ]] && continue
        [[ $name == "$cur"* ]] && COMPREPLY+=("$prefix$name")
    done
}

_vantrel_cli() {
    COMPREPLY=()
    local cword=$COMP_CWORD cur=${COMP_WORDS[COMP_CWORD]}
    local prog
    prog=$(_vantrel_cli_unquote "${COMP_WORDS[0]}")
    local _vc_commands _vc_places _vc_options _vc_values
    _vantrel_cli_read_help "$prog" || return 0

    if ((cword == 1)); then
        local command
        for command in $_vc_commands; do
            [[ $command == "$cur"* ]] && COMPREPLY+=("$command")
        done
        return 0
    fi

    local command=${COMP_WORDS[1]} places=() line
    while read -r -a line; do
        [[ ${line[0]-} == "$command" ]] && places=("${line[@]:1}")
    done <<<"$_vc_places"

    # Walk the line: each option with its value, and the paths in the order usage names them.
    # At the cursor: the option whose value is being typed, or the number of paths before it.
    local i word arg expecting="" at_cursor="" positional=0 before=0 shp="" used=" "
    for ((i = 2; i < ${#COMP_WORDS[@]}; ++i)); do
        word=${COMP_WORDS[i]}
        if [[ -n $expecting ]]; then
            ((i == cword)) && at_cursor=$expecting
            expecting=""
            continue
        fi
        if ((i == cword)); then
            before=$positional
            continue
        fi
        if [[ $word == --* ]] && arg=$(_vantrel_cli_option_arg "$command" "$word"); then
            used+="$word "
            [[ -n $arg ]] && expecting=$word
            continue
        fi
        [[ $word == -?* ]] && continue
        [[ ${places[positional]-} == SHP && -z $shp ]] && shp=$(_vantrel_cli_unquote "$word")
        ((++positional))
    done

    if [[ -n $at_cursor ]]; then
        arg=$(_vantrel_cli_option_arg "$command" "$at_cursor")
        if [[ $_vantrel_cli_field_options == *" $at_cursor "* || $arg == FIELD* ]]; then
            local list=""
            [[ $at_cursor == --attributes || $arg == *,* ]] && list=1
            _vantrel_cli_fields "$prog" "$shp" "$cur" "$list" "$at_cursor"
        elif [[ $arg =~ ^[a-z] || $'\n'$_vc_values == *$'\n'"$at_cursor "* ]]; then
            local option value
            while read -r option value; do
                [[ $option == "$at_cursor" && $value == "$cur"* ]] && COMPREPLY+=("$value")
            done <<<"$_vc_values"
        else
            _vantrel_cli_complete_place "$arg" "$cur"
        fi
        return 0
    fi

    if [[ $cur == -* ]]; then
        local option
        local owner
        while read -r owner option arg; do
            [[ $owner == "$command" && $option == "$cur"* && $used != *" $option "* ]] || continue
            [[ " ${COMPREPLY[*]} " == *" $option "* ]] || COMPREPLY+=("$option")
        done <<<"$_vc_options"
        return 0
    fi
    _vantrel_cli_complete_place "${places[before]-}" "$cur"
    return 0
}

# Completes the path a placeholder stands for.
_vantrel_cli_complete_place() {
    case $1 in
        SHP) _vantrel_cli_files "$2" shp ;;
        KML | KMZ) _vantrel_cli_files "$2" kml kmz ;;
        FILE) _vantrel_cli_files "$2" ;;
        DIR)
            compopt -o filenames 2>/dev/null
            local dirs
            mapfile -t dirs < <(compgen -d -- "$2")
            COMPREPLY+=("${dirs[@]}")
            ;;
    esac
}

complete -F _vantrel_cli vantrel-cli
