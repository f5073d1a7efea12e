/*
 * Keeps the table of commands and derives from it both the usage text and the options each command
 * accepts. The synopsis string serves twice: UsageText wraps it for display, and OptionsOf reads
 * from it which options take a value, so editing a synopsis changes what the command line accepts.
 * FindCommand and UsageText both walk the same table, so a command added there can be run and is
 * listed.
 */
#include "cli/command_table.h"

#include <sstream>

#include "cli/commands.h"

namespace q7 {
namespace {

// Shown only, not parsed: an option described here is refused on the command line unless the alert
// synopsis in Commands names it too.
constexpr const char* kAlertHelp =
    "      run one alert for the request document in FILE (or standard input)\n"
    "      and print the result document\n"
    "      --logs FILE   write the run's three log strings as one JSON object\n"
    "      --metrics FILE  write the run's figures as a Prometheus text file (for\n"
    "                    node_exporter's textfile collector): last run and last\n"
    "                    success time, messages per channel and outcome, duration\n"
    "      --summary     after the result, write one JSON line on stderr: account,\n"
    "                    year, result flag, log items per key, message-centre\n"
    "                    rows, SMS and mails sent and not sent, duration\n"
    "      --error-exit  exit 3 when the result document carries an error number\n"
    "                    or the request is not well-formed, 4 when the run\n"
    "                    finished but a message to an operator who has that\n"
    "                    contact was not posted or sent\n"
    "      --dry-run     check everything up to the first side effect, then show\n"
    "                    what the run would do per operator and channel and the\n"
    "                    result it would answer; nothing is purged, posted, sent\n"
    "                    or written, and no delivery library is loaded\n"
    "      --mark-sent   as --dry-run, then record every notice the run would\n"
    "                    still send as sent in the notice ledger (reason \"marked\n"
    "                    sent\"), sending and posting nothing: adopts a period\n"
    "                    that an older version already told; needs the ledger\n"
    "      --once-per-period  keep the notice ledger for this run, as\n"
    "                    [delivery] once_per_period = true does\n";

// UsageText appends each help text as it stands, so the text brings its own indent and line
// breaks. Its last newline matters: without it the next command's synopsis would run on in the
// same line.
constexpr const char* kInitHelp =
    "      create DIR/ZKSystem.db (with the login user of the settings) and,\n"
    "      with account and year, an empty DIR/ZKDATA_A_Y.db; never overwrites.\n"
    "      A is letters, digits, _ and -; Y is four digits\n";

constexpr const char* kDemoHelp =
    "      create demo data in DIR (default ./demo), run one alert on every\n"
    "      channel and show what was sent\n";

constexpr const char* kCheckHelp =
    "      read what the run of the request in FILE would read and print one\n"
    "      line per row that would cost it (a Null or empty contact, name or\n"
    "      locale of an operator for the channels the request switches on, a\n"
    "      locale without a catalog, an asset listed twice, an authority holder\n"
    "      without a user row, a missing account item 401, a period setting\n"
    "      that stops the run); writes, posts and sends nothing\n";

constexpr const char* kHistoryHelp =
    "      show from the notice ledger ([delivery] once_per_period) who was told\n"
    "      what for the account and year of the request in FILE: period,\n"
    "      operator, channel, card, outcome, attempts, first and last attempt,\n"
    "      reason; a table (tab-separated when not on a terminal), or one JSON\n"
    "      object per line with --json; reads only\n";

constexpr const char* kReceiptsHelp =
    "      with [delivery] receipts: receive Kannel's delivery reports on the\n"
    "      numeric HOST:PORT given, and record delivered, failed or buffered on\n"
    "      the notice's ledger row ([delivery] ledger_database); a report whose\n"
    "      token does not verify changes nothing. Runs until SIGTERM or SIGINT\n";

constexpr const char* kBouncesHelp =
    "      with [delivery] receipts: record the bounces (RFC 3464) in MAILDIR/new\n"
    "      as bounced on their mails' ledger rows and move them to cur/; what\n"
    "      no receipt token matches stays in new/ and is counted\n";

// Ends right after "commands:" because the first synopsis follows directly.
constexpr const char* kUsageHead =
    "usage: q7faalert COMMAND [OPTIONS]\n"
    "\n"
    "Tells the operators of a fixed-asset account about the assets whose\n"
    "depreciation life ends in the current period, by message centre, SMS and\n"
    "e-mail, and answers with a result document.\n"
    "\n"
    "commands:\n";

// The exit codes are written out by hand and must be kept in step with the kExit constants. Code 4
// is listed for both alert and check, so a script has to know which command it ran.
constexpr const char* kUsageTail =
    "  --help, --version\n"
    "\n"
    "settings: --config FILE, else $Q7FAALERT_CONFIG, else built-in defaults;\n"
    "every key is checked when the file is loaded, before anything is opened or\n"
    "sent\n"
    "\n"
    "exit codes:\n"
    "  0  done (alert: a result document came back, whatever its success flag)\n"
    "  1  failed before or outside the run: bad settings, a logs or metrics file\n"
    "     or request that cannot be used, a delivery library that is missing or\n"
    "     refuses a setting (one line on stderr names it; nothing was sent)\n"
    "  2  usage error\n"
    "  3  alert --error-exit: the result document carries an error number, or\n"
    "     the request is not well-formed\n"
    "  4  alert --error-exit: the run finished, but a message to an operator who\n"
    "     has that contact was not posted or sent (see --summary); check: findings\n";

constexpr size_t kUsageWidth = 80;

// Splits at any run of white space, so spacing in a synopsis carries no meaning and no word comes
// out empty.
std::vector<std::string> WordsOf(const char* text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Strips brackets at the two ends only: in "[--json]" the first other character is at 1 and the
// last at 6, which gives the six characters "--json". A word of nothing but opening brackets gives
// "".
std::string WithoutBrackets(const std::string& word) {
  const size_t first = word.find_first_not_of('[');
  const size_t last = word.find_last_not_of(']');
  return first == std::string::npos ? "" : word.substr(first, last + 1 - first);
}

// "  NAME SYNOPSIS" broken before a word that would pass the width, the
// following lines indented under the first operand.
std::string SynopsisLines(const Command& command) {
  const std::string indent(8, ' ');
  std::string text, line = std::string("  ") + command.name;
  for (const std::string& word : WordsOf(command.synopsis)) {
    // The 1 is the joining space, and a line of exactly 80 is still allowed. For alert the line
    // has 75 characters after "[--summary]"; "[--error-exit]" would make it 75 + 1 + 14 = 90, so
    // it opens the next line. A word is not split, however long it is.
    if (line.size() + 1 + word.size() > kUsageWidth) {
      text += line + "\n";
      line = indent + word;
    } else {
      line += " " + word;
    }
  }
  // The line still being filled has not been added yet, so it goes out here, even for a synopsis
  // without words.
  return text + line + "\n";
}

}  // namespace

const std::vector<Command>& Commands() {
  // Built once, on the first call, and kept until the process ends, so the pointers that
  // FindCommand hands out stay valid.
  static const std::vector<Command> commands = {
      {"alert",
       "[FILE|-] [--config FILE] [--logs FILE] [--metrics FILE] [--summary] [--error-exit] "
       "[--dry-run] [--mark-sent] [--once-per-period]",
       kAlertHelp, RunAlertCommand},
      {"init", "DIR [--account A --year Y] [--config FILE]", kInitHelp, RunInitCommand},
      {"demo", "[--dir DIR] [--config FILE]", kDemoHelp, RunDemoCommand},
      {"check", "FILE|- [--config FILE]", kCheckHelp, RunCheckCommand},
      {"history", "FILE|- [--period N] [--operator ID] [--json] [--config FILE]", kHistoryHelp,
       RunHistoryCommand},
      {"receipts", "--listen HOST:PORT [--config FILE]", kReceiptsHelp, RunReceiptsCommand},
      {"bounces", "MAILDIR [--config FILE]", kBouncesHelp, RunBouncesCommand},
  };
  return commands;
}

// Matches the whole name with case counting, and returns null for an unknown one, which the caller
// must test. The pointer leads into the static table and is not the caller's to delete.
const Command* FindCommand(const std::string& name) {
  for (const Command& command : Commands()) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

// Reads the options out of a synopsis. In "DIR [--account A --year Y]", DIR is skipped as an
// operand, "--account" is followed by "A" and "--year" by "Y", so both take a value; in "[--json]
// [--config FILE]", json is a flag and config takes a value.
SynopsisOptions OptionsOf(const char* synopsis) {
  SynopsisOptions options;
  const std::vector<std::string> words = WordsOf(synopsis);
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string word = WithoutBrackets(words[i]);
    if (word.rfind("--", 0) != 0) continue;
    // Tested on the raw word, since the bracket is already gone from the stripped one. A bracket
    // that closes right after the name marks a flag, even when an operand comes next.
    const bool closes = words[i].back() == ']';
    // A flag written without brackets just before an operand would be read as taking that operand
    // as its value, so write flags in brackets. The last word, or one followed by a word that
    // starts with "-", is a flag as well.
    const bool valueFollows =
        !closes && i + 1 < words.size() && WithoutBrackets(words[i + 1]).rfind("-", 0) != 0;
    (valueFollows ? options.valued : options.flags).insert(word.substr(2));
  }
  return options;
}

std::string UsageText() {
  std::string text = kUsageHead;
  // Table order is the order on screen, each synopsis directly above its own help.
  for (const Command& command : Commands()) text += SynopsisLines(command) + command.help;
  return text + kUsageTail;
}

}  // namespace q7
