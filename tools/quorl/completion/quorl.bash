# bash completion for quorl: commands, options, their words, printer names (from
# `quorl printer list`) and files.
_quorl_printers() {
    local IFS=$'\n'
    COMPREPLY=($(compgen -W "$("${COMP_WORDS[0]}" printer list 2>/dev/null)" -- "$1"))
}

_quorl() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local command=${COMP_WORDS[1]} sub=${COMP_WORDS[2]}
    COMPREPLY=()
    if ((COMP_CWORD == 1)); then
        COMPREPLY=($(compgen -W "print printer settings view --help --version" -- "$cur"))
        return
    fi
    case $command in
    print)
        case $prev in
        -P | --printer) _quorl_printers "$cur"; return ;;
        --orientation) COMPREPLY=($(compgen -W "portrait landscape" -- "$cur")); return ;;
        --source) COMPREPLY=($(compgen -W "manual tray" -- "$cur")); return ;;
        --colour | --color) COMPREPLY=($(compgen -W "bw grey" -- "$cur")); return ;;
        --halftone) COMPREPLY=($(compgen -W "threshold ordered diffusion standard" -- "$cur")); return ;;
        --fit) COMPREPLY=($(compgen -W "contain cover stretch" -- "$cur")); return ;;
        --resample) COMPREPLY=($(compgen -W "smooth nearest" -- "$cur")); return ;;
        --copies | --gamma | --intensity | --contrast) return ;;
        -o | --output | --preview | --driver) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        esac
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--printer --output --orientation --source --copies --colour --halftone
                --gamma --intensity --contrast --flip --ticket --fit --resample --dots --no-autorotate
                --preview --ask --help" -- "$cur"))
        else
            COMPREPLY=($(compgen -f -- "$cur"))
        fi
        ;;
    printer)
        if ((COMP_CWORD == 2)); then
            COMPREPLY=($(compgen -W "list default show add properties remove set set-data unset-data --help" -- "$cur"))
            return
        fi
        case $prev in
        --port | --file) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        --driver) COMPREPLY=($(compgen -W "MV7" -- "$cur")); return ;;
        esac
        if [[ $cur == -* ]]; then
            case $sub in
            add) COMPREPLY=($(compgen -W "--port --driver --help" -- "$cur")) ;;
            properties) COMPREPLY=($(compgen -W "--configure --cancel --help" -- "$cur")) ;;
            set) COMPREPLY=($(compgen -W "--port --driver --queued --direct --help" -- "$cur")) ;;
            set-data) COMPREPLY=($(compgen -W "--file --help" -- "$cur")) ;;
            *) COMPREPLY=($(compgen -W "--help" -- "$cur")) ;;
            esac
        elif ((COMP_CWORD == 3)) && [[ $sub != add && $sub != list ]]; then
            _quorl_printers "$cur"
        elif ((COMP_CWORD == 4)) && [[ $sub == set-data || $sub == unset-data ]]; then
            local IFS=$'\n'
            COMPREPLY=($(compgen -W $'cfgPrintingArea1\ncfgPrintingArea2\ncfgErasingArea1\ncfgErasingArea2\nHalftone setup' -- "$cur"))
        fi
        ;;
    settings)
        case $prev in
        --intensity | --contrast) return ;;
        --picture) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        esac
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--show --adjust --intensity --contrast --picture --help" -- "$cur"))
        elif ((COMP_CWORD == 2)); then
            _quorl_printers "$cur"
        else
            COMPREPLY=($(compgen -W "Orientation= Source= Flip= Paperticket=" -- "$cur"))
            compopt -o nospace 2>/dev/null
        fi
        ;;
    view)
        case $prev in
        --orientation) COMPREPLY=($(compgen -W "landscape portrait" -- "$cur")); return ;;
        --lead) return ;;
        -o | --output | --sheet) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        esac
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--dump --page --orientation --lead --output --sheet --help" -- "$cur"))
        else
            COMPREPLY=($(compgen -f -- "$cur"))
        fi
        ;;
    esac
}
complete -o filenames -F _quorl quorl
