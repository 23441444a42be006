# bash completion for velkorin: its options, file names for the options that
# take a file, and files and directories as inputs.
_velkorin() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    local options="-o --output --name --from --magmom-out --files-from -n --no-clobber --check -j --jobs -q --quiet --report -h --help --version --pp --pp-dir --orb --orb-dir --mass --elements --potcar --magmom --incar"
    case $prev in
        -o|--output|--files-from|--report|--incar|--magmom-out)
            COMPREPLY=($(compgen -f -- "$cur"))
            return ;;
        --pp-dir|--orb-dir)
            COMPREPLY=($(compgen -d -- "$cur"))
            return ;;
        --mass)
            COMPREPLY=($(compgen -W "auto" -- "$cur"))
            return ;;
        --pp|--orb|--elements|--magmom)
            return ;;
        --name)
            COMPREPLY=($(compgen -W "STRU" -- "$cur"))
            return ;;
        --from)
            COMPREPLY=($(compgen -W "poscar stru" -- "$cur"))
            return ;;
        -j|--jobs)
            COMPREPLY=($(compgen -W "1 2 4 8 16" -- "$cur"))
            return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    else
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}
complete -o filenames -F _velkorin velkorin
