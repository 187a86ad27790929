// SPDX-License-Identifier: Apache-2.0
#include "completion.h"

#include <map>
#include <sstream>
#include <vector>

#include "command_run.h"
#include "line_selection.h"
#include "subcommand.h"

namespace tavexcli {
namespace {

// What a value of the option is, for the shells' own completers.
enum class ValueKind { None, Other, File, Host, Colour };

// The order matters: a flag is settled before any name is looked at, and a value option whose name
// is not listed falls to Other, for which both scripts suggest nothing. An option that takes a
// path under a new name needs its own test here to get file completion.
ValueKind KindOf(const OptionSpec& o) {
    if (!o.takesValue) return ValueKind::None;
    if (o.name == "device") return ValueKind::File;
    if (o.name == "ip" || o.name == "local") return ValueKind::Host;
    if (o.name == "colour") return ValueKind::Colour;
    return ValueKind::Other;
}

// The synopsis wording steers completion: the upper-case letters FILE anywhere in it, also inside
// a longer word, turn on file names for plain arguments.
bool TakesFiles(const Subcommand& s) { return s.synopsis.find("FILE") != std::string::npos; }

// Each option's description from the help texts: "  --x N, --y N   what" lines.
std::map<std::string, std::string> Descriptions(const Subcommand& s) {
    std::map<std::string, std::string> out;
    // The two texts are joined with nothing between them, so the details must end in a newline, or
    // their last line would run into the first line option.
    std::istringstream lines(s.details + LineOptionsHelp());
    std::string line;
    while (std::getline(lines, line)) {
        // Looks for the first double space after the indent. In "  --uid N              material
        // number" the indent is 2 and the gap is at 9, so the names are "  --uid N" and the rest
        // is the description. A blank line gives npos here and is skipped by the prefix test.
        const std::size_t gap = line.find("  ", line.find_first_not_of(' '));
        // Prose and wrapped continuation lines are skipped, so a description that runs over
        // several lines keeps just its first.
        if (line.compare(0, 4, "  --") != 0 && line.compare(0, 4, "  -h") != 0) continue;
        if (gap == std::string::npos) continue;
        const std::string names = line.substr(0, gap);
        const std::string what = line.substr(line.find_first_not_of(' ', gap));
        // One help line may name several options: "--head3 N, --raw N" yields head3 and raw, both
        // with the same text. A name ends at a space, comma, '=' or '['.
        for (std::size_t at = names.find("--"); at != std::string::npos; at = names.find("--", at + 2)) {
            const std::size_t end = names.find_first_of(" ,=[", at);
            // emplace keeps the entry already there, and the subcommand's details are read before
            // the line options, so its own description wins for a name found in both.
            out.emplace(names.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2), what);
        }
    }
    return out;
}

// Single spaces and none at the ends: the bash script finds a word in such a list by matching it
// with a space on either side.
std::string Joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

// For a single-quoted shell word.
std::string Quoted(const std::string& text) {
    // A single quote cannot be escaped inside single quotes, so it closes the word, adds an
    // escaped quote and opens it again: card's becomes card'\''s.
    std::string out;
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out;
}

// Writes a fixed head, one case branch for each subcommand and a fixed tail. The branches just set
// variables (options, files, hosts, colours, values, takes_files), and the tail picks the
// suggestions from them, so a new kind of value needs a change in the head, the branch and the
// tail.
std::string BashScript() {
    std::vector<std::string> names;
    for (const auto& s : Subcommands()) names.push_back(s.name);
    std::ostringstream out;
    out << "# bash completion for tavex (written by tavex --completion bash)\n"
           "_tavex() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    local subcommands='"
        << Joined(names)
        << "'\n"
           "    if [[ $COMP_CWORD -eq 1 ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$subcommands help --help -h --version --completion\" -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    local options='' files='' hosts='' colours='' values='' takes_files=0\n"
           "    case ${COMP_WORDS[1]} in\n"
           "    help) [[ $COMP_CWORD -eq 2 ]] && COMPREPLY=($(compgen -W \"$subcommands\" -- \"$cur\")); return ;;\n"
           "    --completion) [[ $COMP_CWORD -eq 2 ]] && COMPREPLY=($(compgen -W 'bash zsh' -- \"$cur\")); return ;;\n";
    for (const auto& s : Subcommands()) {
        std::vector<std::string> options = {"-h", "--help"}, files, hosts, colours, values;
        // false asks for the line's options as well, since on the command line the words choose
        // the line.
        for (const auto& o : KnownOptions(s, false)) {
            const std::string name = "--" + o.name;
            options.push_back(name);
            // Sorts the option by what may follow it. A flag goes into none of the lists, so the
            // word after it is completed as an ordinary option or argument.
            switch (KindOf(o)) {
                case ValueKind::None:
                    break;
                case ValueKind::File:
                    files.push_back(name);
                    break;
                case ValueKind::Host:
                    hosts.push_back(name);
                    break;
                case ValueKind::Colour:
                    colours.push_back(name);
                    break;
                case ValueKind::Other:
                    values.push_back(name);
                    break;
            }
        }
        out << "    " << s.name << ")\n"
            << "        options='" << Joined(options) << "'\n"
            << "        files='" << Joined(files) << "' hosts='" << Joined(hosts) << "' colours='" << Joined(colours)
            << "' values='" << Joined(values) << "' takes_files=" << (TakesFiles(s) ? 1 : 0) << " ;;\n";
    }
    // The previous word is tested before the current one, so after --device even a word starting
    // with '-' is completed as a file. Spaces around the list and the word make the match a
    // whole-word one. Options in values return with no suggestions, which keeps file names from
    // being offered where, say, a number belongs.
    out << "    *) return ;;\n"
           "    esac\n"
           "    if [[ \" $files \" == *\" $prev \"* ]]; then COMPREPLY=($(compgen -f -- \"$cur\")); return; fi\n"
           "    if [[ \" $hosts \" == *\" $prev \"* ]]; then COMPREPLY=($(compgen -A hostname -- \"$cur\")); return; "
           "fi\n"
           "    if [[ \" $colours \" == *\" $prev \"* ]]; then\n"
           "        COMPREPLY=($(compgen -W 'red green yellow' -- \"$cur\")); return\n"
           "    fi\n"
           "    if [[ \" $values \" == *\" $prev \"* ]]; then return; fi\n"
           "    if [[ $cur == -* ]]; then COMPREPLY=($(compgen -W \"$options\" -- \"$cur\")); return; fi\n"
           "    if [[ $takes_files == 1 ]]; then COMPREPLY=($(compgen -f -- \"$cur\")); fi\n"
           "}\n"
           "complete -o filenames -F _tavex tavex\n";
    return out.str();
}

// Hands the parsing to zsh's _arguments: each subcommand gets one call with a spec for each option
// and a last one for the plain arguments.
std::string ZshScript() {
    std::ostringstream out;
    out << "#compdef tavex\n"
           "# zsh completion for tavex (written by tavex --completion zsh)\n"
           "_tavex() {\n"
           "    local -a subcommands\n"
           "    subcommands=(\n";
    // _describe splits an entry at the colon into name and description. The summary stands inside
    // single quotes, hence Quoted.
    for (const auto& s : Subcommands()) out << "        '" << s.name << ":" << Quoted(s.summary) << "'\n";
    // Dropping the first word and lowering CURRENT makes _arguments see the subcommand as the
    // command: for "tavex page --ip" the cursor's word 3 becomes word 2 and words[1] is page.
    out << "    )\n"
           "    if (( CURRENT == 2 )); then\n"
           "        _describe -t subcommands 'tavex subcommand' subcommands\n"
           "        _arguments '(- *)'{-h,--help}'[list the subcommands]' '(- *)--version[print the version]' \\\n"
           "            '(- *)--completion[print the shell completion]:shell:(bash zsh)'\n"
           "        return\n"
           "    fi\n"
           "    local subcommand=$words[2]\n"
           "    shift words\n"
           "    (( CURRENT-- ))\n"
           "    case $subcommand in\n"
           "    help) _describe -t subcommands 'tavex subcommand' subcommands ;;\n";
    for (const auto& s : Subcommands()) {
        const auto what = Descriptions(s);
        out << "    " << s.name << ")\n        _arguments -s \\\n"
            << "            '(- *)'{-h,--help}'[describe " << s.name << "]' \\\n";
        for (const auto& o : KnownOptions(s, false)) {
            const auto found = what.find(o.name);
            // An option with no line in the help texts is described by its own name.
            std::string description = Quoted(found == what.end() ? o.name : found->second);
            // Brackets end the description in _arguments' option specs.
            for (char& c : description) c = c == '[' ? '(' : c == ']' ? ')' : c;
            // The "=" lets the value follow in the same word or in the next one. For datetime's
            // uid the whole spec is '--uid=[material number (default 1)]:value: ', where the blank
            // action asks for a value without suggesting one.
            out << "            '--" << o.name << (o.takesValue ? "=" : "") << "[" << description << "]";
            switch (KindOf(o)) {
                case ValueKind::None:
                    break;
                case ValueKind::File:
                    out << ":path:_files";
                    break;
                case ValueKind::Host:
                    out << ":address:_hosts";
                    break;
                case ValueKind::Colour:
                    out << ":colour:(red green yellow)";
                    break;
                case ValueKind::Other:
                    out << ":value: ";
                    break;
            }
            // The backslash continues the _arguments call, so another spec must follow. The "*:"
            // line after the loop has none and ends the call.
            out << "' \\\n";
        }
        out << "            '*:" << (TakesFiles(s) ? "file:_files" : "argument: ") << "'\n        ;;\n";
    }
    out << "    esac\n"
           "}\n"
           "_tavex \"$@\"\n";
    return out.str();
}

}  // namespace

// The name must match exactly, in lower case. A caller tells an unknown shell by the empty result.
std::string CompletionScript(const std::string& shell) {
    if (shell == "bash") return BashScript();
    if (shell == "zsh") return ZshScript();
    return "";
}

}  // namespace tavexcli
