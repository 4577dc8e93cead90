# bash completion for the vorerar command: subcommands, their options and
# the values of the options that take one of a few words; files elsewhere.
_vorerar() {
  local cur prev sub i
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  local subcommands="render thumbnail info pick import view help"
  sub=
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      render|thumbnail|info|pick|import|view|help) sub=${COMP_WORDS[i]}; break ;;
    esac
  done
  case $prev in
    --renderer) COMPREPLY=($(compgen -W "gdi d3d print" -- "$cur")); return ;;
    --view) COMPREPLY=($(compgen -W "top bottom front back left right iso fit" -- "$cur")); return ;;
    --size) COMPREPLY=($(compgen -W "640x480 1280x800 1920x1080" -- "$cur")); return ;;
    --background) COMPREPLY=($(compgen -W "dark light white black" -- "$cur")); return ;;
  esac
  local view="--size --renderer --shaded --wire --view"
  local options
  case $sub in
    '') options="-q --quiet -v --verbose --help --version $subcommands" ;;
    render) options="-o --output $view --as-saved --help" ;;
    thumbnail) options="-o --output --help" ;;
    info) options="--json --help" ;;
    pick) options="--rect --json $view --as-saved --help" ;;
    import) options="-o --output $view --help" ;;
    view) options="$view --background --help" ;;
    help) COMPREPLY=($(compgen -W "$subcommands" -- "$cur")); return ;;
  esac
  if [[ -z $sub || $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  else
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}
complete -o filenames -F _vorerar vorerar
