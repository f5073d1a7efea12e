// The mail library as the component uses it: loaded with dlopen and driven
// through its C entries only.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "delivery/mail/postlink.h"
#include "harness/loopback_ports.h"
#include "harness/mail_reader.h"
#include "harness/smtp_harness.h"
#include "platform/text_codec.h"

namespace {

using q7::test::Alternatives;
using q7::test::DecodeBase64;
using q7::test::DecodeEncodedWords;
using q7::test::ListenOnLoopback;
using q7::test::ParsedMail;
using q7::test::ParseMail;
using q7::test::ReadAlternatives;
namespace fs = std::filesystem;

// The first five values are what the send entries return, restated as the numbers a host sees;
// kEmailNow is an argument instead. That is why 3 stands here twice: as a result it means the
// login was refused, as a send type it asks for an e-mail.
constexpr int32_t kSent = 1;
// Nothing was tried: no open session, another send type, an address that is not one mailbox, or a
// media type that cannot be used.
constexpr int32_t kNotAttempted = 0;
// The server answered and turned the mail down, for instance for its recipient, or because it
// wants a login and none is configured.
constexpr int32_t kRefused = 2;
constexpr int32_t kLoginRefused = 3;
// Covers a server that cannot be reached as well as one that falls silent in the middle of a mail.
constexpr int32_t kUnreachable = -1;
constexpr int32_t kEmailNow = 3;

// Every line of the message ends in CRLF, none passes the length that mail
// readers and relays are guaranteed to take, and none starts with a dot,
// which a relay that does not stuff dots would read as the end of the data.
void ExpectWellFormedLines(const std::string& raw) {
  // The size test comes first so that size() - 2 cannot wrap round on an empty message. A failed
  // ASSERT leaves only this function; the calling test goes on.
  ASSERT_TRUE(raw.size() >= 2 && raw.compare(raw.size() - 2, 2, "\r\n") == 0) << "no CRLF at the end";
  for (std::size_t at = 0; at < raw.size();) {
    // For "ab\r\ncd\r\n" the first LF is at 3, so the line is 3 - 1 - 0 = 2 characters long and
    // the next one starts at 4. Demanding eol > at keeps raw[eol - 1] inside the current line when
    // that line is a lone LF.
    std::size_t eol = raw.find('\n', at);
    ASSERT_TRUE(eol != std::string::npos && eol > at && raw[eol - 1] == '\r') << "bare line end after " << at;
    // The length leaves out the CRLF. This check and the next are EXPECTs, so one run reports all
    // the offending lines.
    EXPECT_LE(eol - 1 - at, 78u) << raw.substr(at, eol - 1 - at);
    EXPECT_NE(raw[at], '.') << "a line starts with a dot: " << raw.substr(at, eol - 1 - at);
    at = eol + 1;
  }
}

// The headers of every mail; a single-part one names its media type.
void ExpectMimeHeaders(const ParsedMail& mail, const std::string& media_type = "") {
  // Static, so the pattern is compiled once for all calls. The day needs two digits: "04 Mar"
  // matches and "4 Mar" does not.
  static const std::regex kDate(
      R"((Mon|Tue|Wed|Thu|Fri|Sat|Sun), \d{2} (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{4} \d{2}:\d{2}:\d{2} [+-]\d{4})");
  // Exactly one at sign between the angle brackets, with text on both sides and no white space.
  static const std::regex kMessageId(R"(<[^<>@\s]+@[^<>@\s]+>)");
  EXPECT_TRUE(std::regex_match(mail.One("Date"), kDate)) << mail.One("Date");
  EXPECT_TRUE(std::regex_match(mail.One("Message-ID"), kMessageId)) << mail.One("Message-ID");
  EXPECT_EQ(mail.One("MIME-Version"), "1.0");
  EXPECT_EQ(mail.One("Auto-Submitted"), "auto-generated");
  // Tests of HTML mail pass no media type and look at the parts through ReadAlternatives instead.
  if (media_type.empty()) return;
  EXPECT_EQ(mail.One("Content-Type"), media_type + "; charset=UTF-8");
}

// ---- the library --------------------------------------------------------------

class MailLibrary : public ::testing::Test {
 protected:
  // Loads the library, looks up its entries, makes a scratch folder and states the settings, in
  // that order. A failed ASSERT ends the set-up early and GoogleTest then skips the test body but
  // still runs TearDown, which must therefore cope with members that were not set.
  void SetUp() override {
    std::string path = std::string(Q7_BUILD_DIR) + "/libq7postlink.so";
    // RTLD_NOW makes a missing function fail here, with a message from dlerror, and not in the
    // middle of a test. RTLD_LOCAL keeps the library's symbols from serving objects loaded later.
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
    // decltype only takes the signature from the header and does not use the function, so the test
    // needs no link to the library, and a changed declaration changes the pointer's type with it.
    configure_ = Entry<decltype(&ConfigureDelivery)>("ConfigureDelivery");
    ini_send_ = Entry<decltype(&IniSend)>("IniSend");
    warn_ = Entry<decltype(&Warn_NoFile)>("Warn_NoFile");
    warn_utf8_ = Entry<decltype(&Warn_NoFileUtf8)>("Warn_NoFileUtf8");
    close_send_ = Entry<decltype(&CloseSend)>("CloseSend");
    set_receipt_token_ = Entry<decltype(&SetReceiptToken)>("SetReceiptToken");
    ASSERT_TRUE(configure_ && ini_send_ && warn_ && warn_utf8_ && close_send_);

    // mkdtemp overwrites the six X's in this very buffer, so afterwards the string is the name of
    // the folder made. Each test thus gets a folder of its own and cannot see another's mail.
    std::string pattern = (fs::temp_directory_path() / "q7mail.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    scratch_ = pattern;
    outbox_ = scratch_ / "outbox" / "Maildir";  // made by IniSend, parents included
    // The library keeps its settings while it stays loaded, so every test
    // states all of them. The time-out is a hang guard: every server here
    // answers, or refuses the connection at once, so a busy machine never
    // turns a reply into a time-out.
    Configure({{"transport", "maildir"}, {"maildir", outbox_.c_str()}, {"url", ""},
               {"from", "alerts@example.com"}, {"username", ""}, {"password", ""}, {"timeout_s", "120"}});
  }

  // The session is closed before dlclose, since the entry pointers may not be called once the
  // library is unloaded. Closing again after a test that closed its session itself does no harm:
  // SendsOnlyWithinASession expects a second close to return 1.
  void TearDown() override {
    if (close_send_) close_send_();
    if (library_) dlclose(library_);
    std::error_code ignored;
    // scratch_ is still empty when the set-up stopped before mkdtemp. The error_code overload
    // keeps a failed removal from throwing out of the tear-down.
    if (!scratch_.empty()) fs::remove_all(scratch_, ignored);
  }

  // dlsym gives null for a name the library does not export, and the cast passes the null on;
  // SetUp does the checking.
  template <class Function>
  Function Entry(const char* name) {
    return reinterpret_cast<Function>(dlsym(library_, name));
  }

  // Hands the settings over in list order and expects the library to take each one. Values that
  // should be refused go to configure_ directly. A setting has to be made before the ini_send_
  // that is to work with it.
  void Configure(std::initializer_list<std::pair<const char*, std::string>> settings) {
    for (const auto& [name, value] : settings) {
      EXPECT_EQ(configure_(name, value.c_str()), 1) << name << " = " << value;
    }
  }

  // Sends through the UTF-16 entry with defaults for what a test does not care about. Mind the
  // order: this helper takes the subject before the body, the entry takes the body before the
  // subject.
  int32_t Send(const char16_t* to, const char16_t* subject = u"Assets due",
               const char16_t* body = u"<html><body>due</body></html>",
               const char16_t* content_type = u"text/html") {
    return warn_(kEmailNow, to, content_type, body, subject, nullptr);
  }

  // With an error_code the iterator of a folder that does not exist is simply at its end, so a
  // missing folder counts as an empty one. The order of the files is unspecified.
  std::vector<fs::path> FilesIn(const char* sub) const {
    std::vector<fs::path> files;
    std::error_code failure;
    for (const auto& entry : fs::directory_iterator(outbox_ / sub, failure)) files.push_back(entry.path());
    return files;
  }

  // The one message in new/, taken out of the outbox.
  std::string TakeDelivered() {
    // Removing the file is what lets a test send and take by turns: each call expects to find just
    // the mail of the last send. With no mail it records a failure and returns an empty string, so
    // that front() is not called on an empty vector.
    std::vector<fs::path> delivered = FilesIn("new");
    EXPECT_EQ(delivered.size(), 1u);
    if (delivered.empty()) return "";
    std::ifstream in(delivered.front(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    in.close();
    fs::remove(delivered.front());
    return text.str();
  }

  // The dlopen handle. The entry pointers below are good only while it is open.
  void* library_ = nullptr;
  decltype(&ConfigureDelivery) configure_ = nullptr;
  decltype(&IniSend) ini_send_ = nullptr;
  decltype(&Warn_NoFile) warn_ = nullptr;
  decltype(&Warn_NoFileUtf8) warn_utf8_ = nullptr;
  decltype(&CloseSend) close_send_ = nullptr;
  decltype(&SetReceiptToken) set_receipt_token_ = nullptr;
  // Empty until mkdtemp has made the folder, which TearDown relies on.
  fs::path scratch_;
  // Two levels below the scratch folder, neither of which the set-up makes, so a session has to
  // create the whole path.
  fs::path outbox_;
};

// ---- Maildir ----------------------------------------------------------------

struct NoticeCase {
  const char* name;
  const char16_t* subject;
  // UTF-8, compared after the encoded words of the header are decoded.
  std::string expected_subject;
  const char16_t* body;
  std::string expected_body;
  // The plain-text part the library derives from the HTML. A last line without a line end gains a
  // CRLF, but an empty body gives an empty text and not a blank line.
  std::string expected_text;
};

// Sends the cases one after another in one session and takes each mail out before the next,
// checking first the raw lines, then the headers, then the decoded parts.
TEST_F(MailLibrary, MaildirHoldsEachMessageWholeAndDecodable) {
  // In the line-break case each CR and each LF becomes one blank, hence two blanks before "Bcc"
  // and one before "X-Evil". A subject that looks like an encoded word must come back as the
  // literal text, so it has to be encoded itself. The surrogate's literal is split because the hex
  // escape would otherwise take the "b" as one more digit.
  const NoticeCase cases[] = {
      {"plain ASCII", u"Assets due", "Assets due", u"<html>due &amp; gone</html>", "<html>due &amp; gone</html>",
       "due & gone\r\n"},
      {"zh-CN", u"固定资产使用年限到期提醒", "固定资产使用年限到期提醒",
       u"<html><body><p>资产：笔记本电脑</p>\r\n<td>1,234.50</td></body></html>",
       "<html><body><p>资产：笔记本电脑</p>\r\n<td>1,234.50</td></body></html>", "资产：笔记本电脑\r\n1,234.50\r\n"},
      {"long mixed zh-CN, folded over several words",
       u"FA-2025 固定资产使用年限到期提醒：下列资产的折旧年限将于本期结束，请及时处理相关业务并通知资产管理部门",
       "FA-2025 固定资产使用年限到期提醒：下列资产的折旧年限将于本期结束，请及时处理相关业务并通知资产管理部门",
       u"x", "x", "x\r\n"},
      {"long ASCII",
       u"Fixed assets reaching the end of their depreciation life in the current period of the account",
       "Fixed assets reaching the end of their depreciation life in the current period of the account",
       u"", "", ""},
      {"outside the BMP", u"\U0001F4E6 boxes", "\U0001F4E6 boxes", u"\U0001F4E6", "\U0001F4E6", "\U0001F4E6\r\n"},
      {"an unpaired surrogate", u"s", "s", u"a\xD800" u"b", "a\uFFFDb", "a\uFFFDb\r\n"},
      {"looks encoded already", u"=?UTF-8?B?SGk=?=", "=?UTF-8?B?SGk=?=", u"b", "b", "b\r\n"},
      {"line breaks cannot add headers", u"Due\r\nBcc: spy@example.net\nX-Evil: 1", "Due  Bcc: spy@example.net X-Evil: 1",
       u"b", "b", "b\r\n"},
  };
  ASSERT_EQ(ini_send_(), 1);
  for (const NoticeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Send(u"ops.team@example.com", c.subject, c.body), kSent);
    // A Maildir writer stages a mail in tmp/ and moves it to new/ when it is complete, so after a
    // successful send nothing may be left behind.
    EXPECT_TRUE(FilesIn("tmp").empty());
    std::string raw = TakeDelivered();
    ExpectWellFormedLines(raw);
    ParsedMail mail = ParseMail(raw);
    ExpectMimeHeaders(mail);
    EXPECT_EQ(mail.One("From"), "alerts@example.com");
    EXPECT_EQ(mail.One("To"), "ops.team@example.com");
    EXPECT_EQ(DecodeEncodedWords(mail.One("Subject")), c.expected_subject);
    // Had a line break of the subject survived, the rest of it would turn up here as a header of
    // its own.
    EXPECT_TRUE(mail.All("Bcc").empty());
    EXPECT_TRUE(mail.All("X-Evil").empty());
    Alternatives parts = ReadAlternatives(mail);
    EXPECT_EQ(parts.html, c.expected_body);
    EXPECT_EQ(parts.text, c.expected_text);
  }
}

// The text part reads as the HTML shows in a browser: the alert's document
// (title, date line, labelled rows) and the HTML it may meet.
TEST_F(MailLibrary, TextPartReadsAsTheHtmlShows) {
  struct Case {
    const char* name;
    const char16_t* html;
    std::string text;
  };
  // A table's first row gives the labels and is not printed itself when other rows follow; their
  // cells read "label: cell", joined by " | ". A cell of blanks leaves just "Department:", and a
  // cell beyond the labels stands alone, as in "A: 1 | 2". A label row on its own is printed as an
  // ordinary row. Unknown references stay as written, and "&amp" is understood without its
  // semicolon.
  const Case cases[] = {
      {"the alert's document",
       u"<html><head><style>body{FONT-SIZE: 9pt;}table{FONT-SIZE: 9pt;}</style>\r\n</head><body>"
       u"<p style='margin-top: -10' align='center'><font size='5'>Assets due</font></p>"
       u"<p style='margin-top: 0; margin-bottom: 10'>Date: 2026-03-04</p>"
       u"<table border='1' cellspacing='0' width='1528'><tr  align='center'><td width='33'>Card No.</td>"
       u"<td width='53'>Asset name</td><td width='63'>Department</td><td width='40'>Net book value</td></tr>"
       u"<tr><td width='33'>C1</td><td width='53'>&lt;script&gt;alert(1)&lt;/script&gt; &amp; &lt;b&gt;</td>"
       u"<td width='63'>&nbsp;&nbsp;</td><td width='40'>1,234,567.50</td></tr>"
       u"<tr><td width='33'>C2</td><td width='53'>车床</td><td width='63'>生产部</td><td width='40'>-0.50</td></tr>"
       u"</table></body></html>",
       "Assets due\r\nDate: 2026-03-04\r\n\r\n"
       "Card No.: C1 | Asset name: <script>alert(1)</script> & <b> | Department: | Net book value: 1,234,567.50\r\n"
       "Card No.: C2 | Asset name: 车床 | Department: 生产部 | Net book value: -0.50\r\n"},
      {"a table of its label row alone",
       u"<p>Title</p><table><tr><td>A</td><td>B</td></tr></table>", "Title\r\n\r\nA | B\r\n"},
      {"more cells than labels", u"<table><tr><th>A</th></tr><tr><td>1</td><td>2</td></tr></table>",
       "A: 1 | 2\r\n"},
      {"white space as a browser shows it", u"<p>  two \r\n\t words  </p><div>a<br>b</div>",
       "two words\r\na\r\nb\r\n"},
      {"script, style, title and comments stay hidden",
       u"<title>T</title><script>if (a < b) x = '</p>';</script><!-- <p>note</p> --><style>p{}</style>shown",
       "shown\r\n"},
      {"references", u"&#60;&#x263A;&#0;&nosuch;&amp&apos;&quot;", "<\u263A\uFFFD&nosuch;&amp'\"\r\n"},
      {"a bare less-than and quoted greater-than", u"a < b <td title='x>y'>c</td>", "a < b\r\nc\r\n"},
  };
  ASSERT_EQ(ini_send_(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Send(u"ops@example.com", u"s", c.html), kSent);
    // Only the text part matters here, so the mail goes straight from the outbox through the two
    // readers.
    Alternatives parts = ReadAlternatives(ParseMail(TakeDelivered()));
    EXPECT_EQ(parts.text, c.text);
  }
}

// A large document goes through the library's pieces of UTF-8 and base64
// lines without a byte changed, characters of every length crossing their
// edges; the HTML part is encoded exactly as a single-part body would be.
TEST_F(MailLibrary, LargeDocumentArrivesWhole) {
  // The document is built twice side by side, in UTF-16 as it is sent and in UTF-8 as it must
  // arrive, together with the text part it should give. Any change to a row has to be made in all
  // three strings.
  std::u16string html = u"<table><tr><td>Name</td></tr>";
  std::string expected_html = "<table><tr><td>Name</td></tr>";
  std::string expected_text;
  // A row takes 32 bytes of UTF-8 plus row % 7 letters, so 32 to 38. The changing length moves the
  // characters of one, two, three and four bytes to ever new offsets, and about 105,000 bytes in
  // all make it likely that each kind falls across the edge of a piece.
  for (int row = 0; row < 3000; ++row) {
    // "Name: " comes from the label row, which is why the first row itself has no line in the
    // expected text.
    expected_text += "Name: 资产 a\U0001F4E6é" + std::string(static_cast<std::size_t>(row % 7), 'x') + "\r\n";
    html += u"<tr><td>资产 a\U0001F4E6é" + std::u16string(static_cast<std::size_t>(row % 7), u'x') + u"</td></tr>";
    expected_html += "<tr><td>资产 a\U0001F4E6é" + std::string(static_cast<std::size_t>(row % 7), 'x') + "</td></tr>";
  }
  html += u"</table>";
  expected_html += "</table>";
  ASSERT_EQ(ini_send_(), 1);
  ASSERT_EQ(Send(u"ops@example.com", u"s", html.c_str()), kSent);
  std::string raw = TakeDelivered();
  ExpectWellFormedLines(raw);
  ParsedMail mail = ParseMail(raw);
  Alternatives parts = ReadAlternatives(mail);
  EXPECT_EQ(parts.html, expected_html);
  // The parts are needed still encoded, since the line lengths are lost once ReadAlternatives has
  // decoded them.
  std::vector<ParsedMail> bodies = q7::test::MultipartParts(mail);
  ASSERT_EQ(bodies.size(), 2u);
  for (const ParsedMail& part : bodies) {
    // Lines of exactly 76 characters but the last (whose CRLF belongs to the
    // boundary after it).
    std::size_t at = 0;
    // 76 base64 characters carry 57 bytes. A piece whose length is not a multiple of three,
    // encoded by itself, would end in padding or a short line in mid-body, and this loop would
    // find it.
    for (std::size_t eol = part.body.find("\r\n"); eol != std::string::npos; eol = part.body.find("\r\n", at)) {
      EXPECT_EQ(eol - at, 76u) << "line at " << at;
      at = eol + 2;
    }
    // What follows the last CRLF is the final line, which may be shorter.
    EXPECT_LE(part.body.size() - at, 76u);
  }
  EXPECT_EQ(parts.text, expected_text);
}

// The UTF-8 entry gives the mail the UTF-16 entry gives for the same text:
// subject, both parts, every length of character; a byte of the UTF-8 that
// belongs to no character reads as U+FFFD, as a host's UTF-16 copy has it.
TEST_F(MailLibrary, Utf8EntryGivesTheMailOfTheUtf16Entry) {
  struct Case {
    const char* name;
    std::string subject, html;         // for the UTF-8 entry
    // Left empty, these are made from the UTF-8 texts by Utf8ToUtf16. Only the case with bad bytes
    // spells them out, because how such bytes are replaced is the very thing it tests.
    std::u16string subject16, html16;  // the same for the UTF-16 entry
  };
  std::string rows = "<table><tr><td>Name</td></tr>";
  // Zero to four bare ampersands per row put text that starts like a character reference in front
  // of the tag that follows.
  for (int row = 0; row < 500; ++row) rows += "<tr><td>资产 a\U0001F4E6é" + std::string(row % 5, '&') + "</td></tr>";
  const Case cases[] = {
      {"plain", "Assets due", "<p>due</p>", u"Assets due", u"<p>due</p>"},
      {"characters of every length", "到期 ✓ \U0001F4E6", rows, u"", u""},
      {"bytes of no character", "bad \xFF", "<p>a\xFF" "b\xE4\xB8 c</p>", u"bad \uFFFD",
       u"<p>a\uFFFDb\uFFFD\uFFFD c</p>"},
  };
  ASSERT_EQ(ini_send_(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // In the bad-byte case the single FF becomes one U+FFFD, while E4 B8, a three-byte character
    // cut short, becomes two: one for each byte.
    const std::u16string subject16 = c.subject16.empty() ? q7::Utf8ToUtf16(c.subject) : c.subject16;
    const std::u16string html16 = c.html16.empty() ? q7::Utf8ToUtf16(c.html) : c.html16;
    ASSERT_EQ(warn_utf8_(kEmailNow, "ops@example.com", "text/html", c.html.c_str(), c.subject.c_str(), nullptr),
              kSent);
    // Taken out before the second send, because TakeDelivered expects exactly one mail in the
    // outbox.
    const ParsedMail fromUtf8 = ParseMail(TakeDelivered());
    ASSERT_EQ(Send(u"ops@example.com", subject16.c_str(), html16.c_str()), kSent);
    const ParsedMail fromUtf16 = ParseMail(TakeDelivered());
    // The raw headers are compared, so both entries must also encode and fold the subject alike.
    EXPECT_EQ(fromUtf8.One("Subject"), fromUtf16.One("Subject"));
    const Alternatives utf8Parts = ReadAlternatives(fromUtf8), utf16Parts = ReadAlternatives(fromUtf16);
    EXPECT_EQ(utf8Parts.html, utf16Parts.html);
    EXPECT_EQ(utf8Parts.text, utf16Parts.text);
    // Compared with the converted UTF-16 and not with c.html, which in the bad-byte case still
    // holds the bytes that were replaced.
    EXPECT_EQ(utf8Parts.html, q7::Utf16ToUtf8(html16));
  }
  // The UTF-8 entry has to apply the same refusals as the UTF-16 one: another send type, and more
  // than one mailbox.
  EXPECT_EQ(warn_utf8_(1, "ops@example.com", "text/html", "<p>x</p>", "s", nullptr), kNotAttempted);
  EXPECT_EQ(warn_utf8_(kEmailNow, "two@a.example, b@c.example", "text/html", "<p>x</p>", "s", nullptr),
            kNotAttempted);
}

// Only HTML gets a text part beside it. Under text/plain the tags are ordinary characters and must
// arrive untouched.
TEST_F(MailLibrary, NonHtmlContentStaysOnePart) {
  ASSERT_EQ(ini_send_(), 1);
  ASSERT_EQ(Send(u"ops@example.com", u"s", u"plain <b>text</b>", u"text/plain"), kSent);
  ParsedMail mail = ParseMail(TakeDelivered());
  ExpectMimeHeaders(mail, "text/plain");
  // DecodedBody has no using-declaration above; it is found through the namespace of its
  // ParsedMail argument.
  EXPECT_EQ(DecodedBody(mail), "plain <b>text</b>");
}

// A null content type is taken as text/plain, and a null subject or body as empty. The address has
// no such default: a null one is refused, as NothingGoesWithoutOneMailboxAndAMediaType shows.
TEST_F(MailLibrary, NullTextsAreEmptyTexts) {
  ASSERT_EQ(ini_send_(), 1);
  ASSERT_EQ(warn_(kEmailNow, u"ops@example.com", nullptr, nullptr, nullptr, nullptr), kSent);
  ParsedMail mail = ParseMail(TakeDelivered());
  ExpectMimeHeaders(mail, "text/plain");
  EXPECT_EQ(mail.One("Subject"), "");
  EXPECT_EQ(mail.body, "");
}

TEST_F(MailLibrary, MessagesOfOneSessionGetNamesOfTheirOwn) {
  ASSERT_EQ(ini_send_(), 1);
  // The mails stay in the outbox this time. Sent within moments of each other, they show that a
  // file name cannot rest on the clock's seconds alone.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Send(u"ops@example.com"), kSent);
  std::vector<fs::path> delivered = FilesIn("new");
  ASSERT_EQ(delivered.size(), 3u);
  for (const fs::path& file : delivered) {
    // A colon is kept for the flags that a Maildir reader appends to the name when it moves the
    // mail to cur/.
    EXPECT_EQ(file.filename().string().find_first_of(":/"), std::string::npos) << file;
  }
  EXPECT_TRUE(FilesIn("tmp").empty());
  // Nothing is delivered to cur/, but readers expect all three folders of a Maildir to be there.
  EXPECT_TRUE(fs::is_directory(outbox_ / "cur"));
}

// A writer killed in the middle of a mail leaves it in tmp/. A session
// removes what has lain there untouched for more than 36 hours, as Maildir
// readers do, and nothing a writer may still hold.
TEST_F(MailLibrary, ASessionRemovesWhatAKilledWriterLeftInTmpLongAgo) {
  struct Case {
    const char* name;
    int hours_untouched;   // its access and modification times, so long ago
    bool folder = false;   // a folder rather than a file
    bool link = false;     // a symbolic link to an old file outside tmp/
    bool removed;
  };
  // 37 and 24 hours lie on either side of the limit of 36. The folder and the link are old enough
  // to go but stay, since only regular files are removed.
  const Case cases[] = {
      {"left two days ago", 48, false, false, true},
      {"left 37 hours ago", 37, false, false, true},
      {"written a day ago", 24, false, false, false},
      {"being written now", 0, false, false, false},
      {"an old folder", 48, true, false, false},
      {"a link to an old file", 48, false, true, false},
  };
  // The leftovers must be in place before ini_send_, because it is the opening of the session that
  // clears tmp/.
  fs::create_directories(outbox_ / "tmp");
  fs::create_directories(scratch_ / "elsewhere");
  // Sets access and modification time alike; 48 hours are 172,800 seconds back.
  // AT_SYMLINK_NOFOLLOW ages a link itself and not the file it points to.
  const auto age = [](const fs::path& path, int hours) {
    const timespec then{time(nullptr) - hours * 3600L, 0};
    const timespec times[2] = {then, then};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
  };
  for (const Case& c : cases) {
    const fs::path staged = outbox_ / "tmp" / c.name;
    if (c.folder) {
      fs::create_directory(staged);
    } else if (c.link) {
      const fs::path target = scratch_ / "elsewhere" / c.name;
      std::ofstream(target) << "Subject: half";
      // The target is made old as well, so that a clean-up which followed the link would have
      // reason to delete it.
      age(target, c.hours_untouched);
      fs::create_symlink(target, staged);
    } else {
      std::ofstream(staged) << "Subject: half";
    }
    // Comes after the writing, which would set the times back to now.
    age(staged, c.hours_untouched);
  }
  ASSERT_EQ(ini_send_(), 1);
  for (const Case& c : cases) {
    // symlink_status looks at the link itself, so a link whose target had been deleted would still
    // count as present.
    EXPECT_EQ(fs::exists(fs::symlink_status(outbox_ / "tmp" / c.name)), !c.removed) << c.name;
  }
  EXPECT_TRUE(fs::exists(scratch_ / "elsewhere" / "a link to an old file")) << "a link is not followed";
  EXPECT_EQ(Send(u"ops@example.com"), kSent);
}

TEST_F(MailLibrary, NothingGoesWithoutOneMailboxAndAMediaType) {
  struct Case {
    const char* name;
    int32_t send_type;
    const char16_t* address;
    const char16_t* content_type;
  };
  // The sender of a mail may name one mailbox, with or without a display name, and a media type of
  // the form type/subtype. Each case breaks one of these rules, or asks for another send type.
  const Case cases[] = {
      {"null address", kEmailNow, nullptr, u"text/html"},
      {"empty address", kEmailNow, u"", u"text/html"},
      {"comma", kEmailNow, u"a,b@x", u"text/html"},
      {"blank", kEmailNow, u"a b@x", u"text/html"},
      {"header injection", kEmailNow, u"a@x\r\nBcc: y@z", u"text/html"},
      {"empty angle brackets", kEmailNow, u"Ops <>", u"text/html"},
      {"name without brackets", kEmailNow, u"Ops a@x", u"text/html"},
      {"unbalanced quote", kEmailNow, u"\"Lima, Ana <ana@beta.test>", u"text/html"},
      {"two mailboxes", kEmailNow, u"Lee <lee@acme.test>, Ana <ana@beta.test>", u"text/html"},
      {"a comment", kEmailNow, u"lee@acme.test (Lee)", u"text/html"},
      {"a group", kEmailNow, u"team: lee@acme.test;", u"text/html"},
      {"a line break in the name", kEmailNow, u"Lee\r\nBcc: y@z <lee@acme.test>", u"text/html"},
      {"a bad address in brackets", kEmailNow, u"Lee <lee@@acme.test>", u"text/html"},
      {"two addresses", kEmailNow, u"a@x, b@y", u"text/html"},
      {"two addresses, blank", kEmailNow, u"a@x b@y", u"text/html"},
      {"two at signs", kEmailNow, u"a@b@x", u"text/html"},
      {"no domain", kEmailNow, u"a@", u"text/html"},
      {"no local part", kEmailNow, u"@x", u"text/html"},
      {"leading dot", kEmailNow, u".a@x", u"text/html"},
      {"empty label", kEmailNow, u"a@x..com", u"text/html"},
      {"hyphen edge", kEmailNow, u"a@-x.com", u"text/html"},
      {"non-ASCII", kEmailNow, u"张@example.com", u"text/html"},
      {"content type with a header", kEmailNow, u"a@x", u"text/html\r\nBcc: y@z"},
      {"content type without subtype", kEmailNow, u"a@x", u"html"},
      {"another send type", 1, u"a@x", u"text/html"},
  };
  // A session is open, so the kNotAttempted below comes from the arguments and not from the lack
  // of a session.
  ASSERT_EQ(ini_send_(), 1);
  for (const Case& c : cases) {
    EXPECT_EQ(warn_(c.send_type, c.address, c.content_type, u"b", u"s", nullptr), kNotAttempted) << c.name;
  }
  // A refused mail must not even be staged.
  EXPECT_TRUE(FilesIn("new").empty());
  EXPECT_TRUE(FilesIn("tmp").empty());
}

TEST_F(MailLibrary, SendsOnlyWithinASession) {
  // The settings are complete, but settings alone do not open a session.
  EXPECT_EQ(Send(u"ops@example.com"), kNotAttempted);
  ASSERT_EQ(ini_send_(), 1);
  ASSERT_EQ(ini_send_(), 1);  // opening again replaces the session
  EXPECT_EQ(Send(u"ops@example.com"), kSent);
  EXPECT_EQ(close_send_(), 1);
  // Closing with no session open also counts as success, so a host may close without keeping
  // track.
  EXPECT_EQ(close_send_(), 1);
  EXPECT_EQ(Send(u"ops@example.com"), kNotAttempted);
  // Three sends were called and only the one inside the session left a file.
  EXPECT_EQ(FilesIn("new").size(), 1u);
}

TEST_F(MailLibrary, NoSessionOpensOnUnusableSettings) {
  fs::create_directories(scratch_);
  // A regular file where a folder should be: first as the Maildir itself, then as its parent.
  std::ofstream(scratch_ / "plain-file") << "x";
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, std::string>> settings;
  };
  // Each case lists only what it changes against a set of usable settings. Most of them are
  // accepted by configure_ one by one and turn out unusable only when ini_send_ puts them to use.
  const Case cases[] = {
      {"no maildir", {{"maildir", ""}}},
      {"maildir is a file", {{"maildir", (scratch_ / "plain-file").string()}}},
      {"maildir below a file", {{"maildir", (scratch_ / "plain-file" / "Maildir").string()}}},
      {"sender not a mailbox", {{"from", "Alerts <alerts@example.com"}}},
      {"two senders", {{"from", "a@example.com, b@example.com"}}},
      {"a comma outside quotes", {{"from", "Assets, Finance <fa@example.com>"}}},
      {"a control character in a quoted name", {{"from", "\"Assets\tFinance\" <fa@example.com>"}}},
      {"no SMTP URL", {{"transport", "smtp"}, {"url", ""}}},
      {"URL of another protocol", {{"transport", "smtp"}, {"url", "http://127.0.0.1:1/"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restores usable settings before each case, or the fault of the case before would make this
    // one fail as well. The case's own values follow and win, being set later.
    Configure({{"transport", "maildir"}, {"maildir", outbox_.string()}, {"from", "alerts@example.com"}});
    for (const auto& [name, value] : c.settings) Configure({{name, value}});
    EXPECT_EQ(ini_send_(), 0);
    // The failed opening must leave no half-open session behind that would take a mail.
    EXPECT_EQ(Send(u"ops@example.com"), kNotAttempted);
  }
}

TEST_F(MailLibrary, ConfigureDeliveryTakesOnlyKnownKeysAndUsableValues) {
  struct Case {
    const char* name;
    const char* value;
    int32_t expected;
  };
  // Names are matched with their case, so "SMTP" is refused where "smtp" is taken. The time-out
  // has to be a whole number above zero with nothing after it: "10s" fails. A null key is refused,
  // but a null password is accepted.
  const Case cases[] = {
      {"transport", "smtp", 1},   {"transport", "maildir", 1}, {"transport", "SMTP", 0},
      {"transport", "pigeon", 0}, {"timeout_s", "30", 1},      {"timeout_s", "0", 0},
      {"timeout_s", "10s", 0},    {"timeout_s", "", 0},        {"colour", "blue", 0},
      {nullptr, "x", 0},          {"password", nullptr, 1},
  };
  for (const Case& c : cases) {
    // The conditionals are needed because streaming a null char pointer is undefined.
    EXPECT_EQ(configure_(c.name, c.value), c.expected) << (c.name ? c.name : "(null)") << " = "
                                                        << (c.value ? c.value : "(null)");
  }
}

// Each body reads back byte for byte, in whichever encoding is shorter: text
// that is mostly ASCII as quoted-printable, other text as base64. The cases
// are the bytes that quoted-printable must not write as they are.
TEST_F(MailLibrary, EachPartGoesInTheShorterEncodingAndDecodesToTheSameBytes) {
  struct Case {
    const char* name;
    std::u16string body;
    const char* encoding;
  };
  // No line end in 200 characters, so quoted-printable has to break the line softly, with "=" at
  // the end.
  const std::u16string long_line(200, u'a');
  // Enough plain ASCII in front of the special bytes to make quoted-printable the shorter
  // encoding.
  const std::u16string text = u"Assets reaching the end of their life: ";
  // Letters go several at a time: a blank, two blanks, a tab, a blank at the
  // line's end, "=" and a dot at every place of a run of them.
  std::u16string everyPlace;
  for (const std::u16string special : {u" ", u"  ", u"\t", u" \r\n", u"=", u".", u"\u00e9"}) {
    // The run has 17 letters, so there are 18 places: 0 puts the special text before the first
    // letter and 17 after the last, where substr gives an empty rest.
    for (std::size_t at = 0; at <= 17; ++at) {
      const std::u16string letters = u"abcdefghijklmnopq";
      // At places 0, 3, 6 and so on the run ends its line, otherwise a blank leads to the next
      // run. The special text therefore also meets line ends, and the lines vary in length.
      everyPlace += letters.substr(0, at) + special + letters.substr(at) + (at % 3 ? u" " : u"\r\n");
    }
  }
  // "Asset café" and its one Chinese character make 31 bytes: quoted-printable writes 26 as they
  // are and 5 as three characters each, 41 in all, against 44 in base64. The ten Chinese
  // characters are 30 bytes, 90 against 40, so base64 wins. In the soft-break case 75 letters and
  // "=" fill the 76 columns, which puts the dot first on the next line.
  const Case cases[] = {
      {"plain lines", u"Asset 1\r\nAsset 2\r\n", "quoted-printable"},
      {"no line end at the end", u"Asset 1\r\nAsset 2", "quoted-printable"},
      {"a line longer than 76", long_line, "quoted-printable"},
      {"equals signs, a bare LF and a lone CR", text + u"a=b\nc = d\r", "quoted-printable"},
      {"blanks before a line end and at the end", text + u"due \r\nnext\t\r\nlast ", "quoted-printable"},
      {"a dot that starts a line", u".\r\n.hidden\r\n" + long_line + u".", "quoted-printable"},
      {"a dot that a soft break puts at a line's start", std::u16string(75, u'a') + u".more", "quoted-printable"},
      {"a few letters beyond ASCII", u"Asset caf\u00e9 \u8d44 due in period 5", "quoted-printable"},
      {"Chinese text", u"\u56fa\u5b9a\u8d44\u4ea7\u5230\u671f\u63d0\u9192\u5361\u7247", "base64"},
      {"blanks, equals signs and dots at every place", everyPlace, "quoted-printable"},
  };
  ASSERT_EQ(ini_send_(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Send(u"ops@example.com", u"s", c.body.c_str(), u"text/plain"), kSent);
    const std::string raw = TakeDelivered();
    ExpectWellFormedLines(raw);
    ParsedMail mail = ParseMail(raw);
    EXPECT_EQ(mail.One("Content-Transfer-Encoding"), c.encoding);
    EXPECT_EQ(DecodedBody(mail), q7::Utf16ToUtf8(c.body));
    // A blank that ends a line is lost on the way; a line's leading dot is
    // taken for SMTP's.
    std::istringstream body(raw.substr(raw.find("\r\n\r\n") + 4));
    // The body is read here still encoded, from behind the blank line that ends the headers.
    // getline splits at the LF and leaves the CR, which has to go before the last character can be
    // tested for a blank.
    for (std::string line; std::getline(body, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      EXPECT_FALSE(!line.empty() && (line.back() == ' ' || line.back() == '\t')) << line;
      EXPECT_FALSE(line.starts_with(".")) << line;
    }
  }
}

// The sender setting takes a display name. The From header shows it as every
// reader reads it back; the envelope sender and the Message-ID's domain come
// from the address alone.
TEST_F(MailLibrary, SenderWithADisplayNameGoesIntoTheFromHeader) {
  struct Case {
    const char* from;
    const char* header;  // as written
    const char* shown;   // as a reader decodes it
  };
  // Runs of blanks shrink to one, outer blanks go, and a missing blank before the bracket is
  // added. A name with a dot gets quotes, a name beyond ASCII becomes an encoded word, and
  // brackets without a name are dropped.
  const Case cases[] = {
      {"fixed-assets@acme.example", "fixed-assets@acme.example", "fixed-assets@acme.example"},
      {"Fixed assets <fixed-assets@acme.example>", "Fixed assets <fixed-assets@acme.example>",
       "Fixed assets <fixed-assets@acme.example>"},
      {"  Fixed   assets<fixed-assets@acme.example>  ", "Fixed assets <fixed-assets@acme.example>",
       "Fixed assets <fixed-assets@acme.example>"},
      {"\"Assets, Finance \\\"FA\\\"\" <fa@acme.example>", "\"Assets, Finance \\\"FA\\\"\" <fa@acme.example>",
       "\"Assets, Finance \\\"FA\\\"\" <fa@acme.example>"},
      {"J. Smith <js@acme.example>", "\"J. Smith\" <js@acme.example>", "\"J. Smith\" <js@acme.example>"},
      // The address is the last bracket pair: a "<" inside the quotes is the name's.
      {"\"Assets <fa@old.example>\" <fa@acme.example>", "\"Assets <fa@old.example>\" <fa@acme.example>",
       "\"Assets <fa@old.example>\" <fa@acme.example>"},
      {"<fa@acme.example>", "fa@acme.example", "fa@acme.example"},
      {"\u56fa\u5b9a\u8d44\u4ea7 <fa@acme.example>", "=?UTF-8?B?5Zu65a6a6LWE5Lqn?= <fa@acme.example>",
       "\u56fa\u5b9a\u8d44\u4ea7 <fa@acme.example>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    Configure({{"from", c.from}});
    ASSERT_EQ(ini_send_(), 1);
    ASSERT_EQ(Send(u"ops@example.com"), kSent);
    ParsedMail mail = ParseMail(TakeDelivered());
    // First the header exactly as written, then as decoded; the two differ only for the name
    // beyond ASCII.
    EXPECT_EQ(mail.One("From"), c.header);
    EXPECT_EQ(DecodeEncodedWords(mail.One("From")), c.shown);
    const std::string id = mail.One("Message-ID");
    const std::string domain = std::string(c.header).find("acme") != std::string::npos ? "acme.example>" : "";
    // The case with an address inside the quoted name shows that the domain is taken from the real
    // address and not from the first one found.
    EXPECT_TRUE(id.ends_with(domain)) << id;
    EXPECT_EQ(close_send_(), 1);
  }
}

// Without a domain of its own the Message-ID uses the sender's; once message_id_domain is set,
// that one wins though the sender is unchanged.
TEST_F(MailLibrary, MessageIdTakesTheConfiguredDomainOrTheSenders) {
  Configure({{"from", "Fixed assets <fa@acme.example>"}});
  ASSERT_EQ(ini_send_(), 1);
  ASSERT_EQ(Send(u"ops@example.com"), kSent);
  EXPECT_TRUE(ParseMail(TakeDelivered()).One("Message-ID").ends_with("@acme.example>"));
  EXPECT_EQ(close_send_(), 1);

  Configure({{"message_id_domain", "mail.acme.example"}});
  ASSERT_EQ(ini_send_(), 1);
  ASSERT_EQ(Send(u"ops@example.com"), kSent);
  EXPECT_TRUE(ParseMail(TakeDelivered()).One("Message-ID").ends_with("@mail.acme.example>"));
  EXPECT_EQ(close_send_(), 1);
  // The set-up does not state this key, so it is emptied here lest the value carry over to another
  // test while the library stays loaded.
  Configure({{"message_id_domain", ""}});

  // An empty label, a character that would end the Message-ID early, a hyphen at a label's edge
  // and a blank.
  for (const char* refused : {"acme..example", "acme.example>", "-acme.example", "a b"}) {
    EXPECT_EQ(configure_("message_id_domain", refused), 0) << refused;
  }
}

// ---- SMTP -------------------------------------------------------------------

class MailLibrarySmtp : public MailLibrary {
 protected:
  // Call it after Start, so that the URL names the port the server listens on. User name and
  // password stay empty from the set-up unless the test sets them.
  void UseServer(const q7::test::SmtpServer& server) {
    Configure({{"transport", "smtp"}, {"url", server.Url()}});
  }
};

TEST_F(MailLibrarySmtp, MailsOfOneSessionShareOneConnection) {
  q7::test::SmtpServer server;
  ASSERT_TRUE(server.Start());
  UseServer(server);
  ASSERT_EQ(ini_send_(), 1);
  EXPECT_EQ(Send(u"first@example.com", u"固定资产到期提醒", u"<html>资产一</html>"), kSent);
  EXPECT_EQ(Send(u"second@example.com", u"Second notice", u"<html>asset two</html>"), kSent);

  std::vector<q7::test::ReceivedMail> received = server.Received();
  ASSERT_EQ(received.size(), 2u);
  const std::string recipients[] = {"first@example.com", "second@example.com"};
  const std::string subjects[] = {"固定资产到期提醒", "Second notice"};
  const std::string bodies[] = {"<html>资产一</html>", "<html>asset two</html>"};
  const std::string texts[] = {"资产一\r\n", "asset two\r\n"};
  // The server keeps the mails in the order they came, so index i is the i-th send.
  for (std::size_t i = 0; i < received.size(); ++i) {
    SCOPED_TRACE(recipients[i]);
    EXPECT_EQ(received[i].mail_from, "alerts@example.com");
    EXPECT_EQ(received[i].recipients, std::vector<std::string>{recipients[i]});
    ParsedMail mail = ParseMail(received[i].content);
    EXPECT_EQ(mail.One("To"), recipients[i]);
    EXPECT_EQ(DecodeEncodedWords(mail.One("Subject")), subjects[i]);
    Alternatives parts = ReadAlternatives(mail);
    EXPECT_EQ(parts.html, bodies[i]);
    EXPECT_EQ(parts.text, texts[i]);
  }
  // The peer is the client's end of the connection; the same one for both mails means that the
  // second did not connect anew.
  EXPECT_EQ(received[0].peer, received[1].peer);
}

TEST_F(MailLibrarySmtp, EnvelopeSenderIsTheBareAddressOfTheSender) {
  q7::test::SmtpServer server;
  ASSERT_TRUE(server.Start());
  UseServer(server);
  Configure({{"from", "Fixed assets <fixed-assets@acme.example>"}});
  ASSERT_EQ(ini_send_(), 1);
  EXPECT_EQ(Send(u"first@example.com"), kSent);
  std::vector<q7::test::ReceivedMail> received = server.Received();
  ASSERT_EQ(received.size(), 1u);
  // The envelope takes the bare address, while the From header keeps the display name.
  EXPECT_EQ(received[0].mail_from, "fixed-assets@acme.example");
  EXPECT_EQ(ParseMail(received[0].content).One("From"), "Fixed assets <fixed-assets@acme.example>");
}

// With a bounce address and a receipt token, the mail goes from
// local+TOKEN@domain and its Message-ID begins with the token; the next mail
// has neither.
TEST_F(MailLibrarySmtp, AReceiptTokenGoesInTheEnvelopeSenderAndTheMessageId) {
  q7::test::SmtpServer server;
  ASSERT_TRUE(server.Start());
  UseServer(server);
  Configure({{"from", "Fixed assets <fixed-assets@acme.example>"}, {"bounce_address", "bounces@acme.example"}});
  // The token is joined to the local part with a plus sign, so the setting may not contain one
  // itself, nor a display name, and it needs a domain. A refused value leaves the earlier one in
  // force, as the first mail's envelope shows.
  for (const char* refused : {"b+x@acme.example", "Bounces <bounces@acme.example>", "bounces"}) {
    EXPECT_EQ(configure_("bounce_address", refused), 0) << refused;
  }
  ASSERT_EQ(ini_send_(), 1);
  // The token holds for the next mail only. The second send gets none, without any call to clear
  // it.
  ASSERT_EQ(set_receipt_token_("abc234"), 1);
  EXPECT_EQ(Send(u"first@example.com"), kSent);
  EXPECT_EQ(Send(u"second@example.com"), kSent);
  // ">" would end the Message-ID. After the refusal the third mail goes out like one for which no
  // token was given.
  EXPECT_EQ(set_receipt_token_("abc>"), 0);
  EXPECT_EQ(Send(u"third@example.com"), kSent);
  EXPECT_EQ(close_send_(), 1);
  // Another key that the set-up leaves alone, so it is put back here.
  Configure({{"bounce_address", ""}});

  std::vector<q7::test::ReceivedMail> received = server.Received();
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].mail_from, "bounces+abc234@acme.example");
  EXPECT_EQ(ParseMail(received[0].content).One("From"), "Fixed assets <fixed-assets@acme.example>");
  // A dot parts the token from the rest of the Message-ID, so the token can be read back from it.
  EXPECT_TRUE(ParseMail(received[0].content).One("Message-ID").starts_with("<abc234."));
  for (std::size_t i = 1; i < received.size(); ++i) {
    EXPECT_EQ(received[i].mail_from, "fixed-assets@acme.example");
    EXPECT_FALSE(ParseMail(received[i].content).One("Message-ID").starts_with("<abc234"));
  }
}

// An operator's address may carry a name, as the sender's may: the server is
// given the address alone, and the To header shows the whole mailbox as every
// reader reads it back.
TEST_F(MailLibrarySmtp, RecipientWithADisplayNameGetsTheMailAtItsAddress) {
  struct Case {
    const char16_t* to;
    const char* recipient;  // RCPT TO
    const char* header;     // To, as written
    const char* shown;      // To, as a reader decodes it
  };
  // A quoted name that looks like an encoded word is encoded once more; written as it is, a reader
  // would decode it and show another name than the one given.
  const Case cases[] = {
      {u"Lee Ming <lee@acme.test>", "lee@acme.test", "Lee Ming <lee@acme.test>", "Lee Ming <lee@acme.test>"},
      {u"\"Lima, Ana\" <ana@beta.test>", "ana@beta.test", "\"Lima, Ana\" <ana@beta.test>",
       "\"Lima, Ana\" <ana@beta.test>"},
      {u"\u674e\u660e <li@acme.test>", "li@acme.test", "=?UTF-8?B?5p2O5piO?= <li@acme.test>",
       "\u674e\u660e <li@acme.test>"},
      {u"  ana@beta.test  ", "ana@beta.test", "ana@beta.test", "ana@beta.test"},
      {u"<ana@beta.test>", "ana@beta.test", "ana@beta.test", "ana@beta.test"},
      {u"\"=?UTF-8?B?QQ==?=\" <ana@beta.test>", "ana@beta.test", "=?UTF-8?B?PT9VVEYtOD9CP1FRPT0/PQ==?= <ana@beta.test>",
       "=?UTF-8?B?QQ==?= <ana@beta.test>"},
  };
  q7::test::SmtpServer server;
  ASSERT_TRUE(server.Start());
  UseServer(server);
  ASSERT_EQ(ini_send_(), 1);
  // All the mails go first, in one session, and are then matched by position with what the server
  // received.
  for (const Case& c : cases) EXPECT_EQ(Send(c.to), kSent) << c.recipient;
  std::vector<q7::test::ReceivedMail> received = server.Received();
  ASSERT_EQ(received.size(), std::size(cases));
  for (std::size_t i = 0; i < received.size(); ++i) {
    SCOPED_TRACE(cases[i].header);
    EXPECT_EQ(received[i].recipients, std::vector<std::string>{cases[i].recipient});
    ParsedMail mail = ParseMail(received[i].content);
    EXPECT_EQ(mail.One("To"), cases[i].header);
    EXPECT_EQ(DecodeEncodedWords(mail.One("To")), cases[i].shown);
  }
}

TEST_F(MailLibrarySmtp, LogsInWithTheConfiguredCredentials) {
  struct Case {
    const char* name;
    const char* username;
    const char* password;
    int32_t expected;
  };
  // A wrong password is refused at the login. Without a user name no login is tried, so it is the
  // mail itself that the server refuses, which gives the other result.
  const Case cases[] = {
      {"right credentials", "q7user", "s3cret pass", kSent},
      {"wrong password", "q7user", "guess", kLoginRefused},
      {"no credentials", "", "", kRefused},
  };
  q7::test::SmtpServer server({.username = "q7user", .password = "s3cret pass", .refused_recipients = {}});
  ASSERT_TRUE(server.Start());
  UseServer(server);
  // The server's list grows over the whole test, so the count is carried from case to case and
  // stays at 1 after the first.
  std::size_t expected_received = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Configure({{"username", c.username}, {"password", c.password}});
    ASSERT_EQ(ini_send_(), 1);
    EXPECT_EQ(Send(u"ops@example.com"), c.expected);
    // The login belongs to the connection. Unless the session is closed here, the next case could
    // go out on a connection already logged in.
    close_send_();
    if (c.expected == kSent) ++expected_received;
    std::vector<q7::test::ReceivedMail> received = server.Received();
    ASSERT_EQ(received.size(), expected_received);
    if (c.expected == kSent) {
      EXPECT_EQ(received.back().login, "q7user");
    }
  }
}

TEST_F(MailLibrarySmtp, ServerThatIsDownGetsNothing) {
  q7::test::SmtpServer server;
  ASSERT_TRUE(server.Start());
  UseServer(server);
  // Starting first gives a port that was just free; after the stop nobody listens there and the
  // connection is refused at once.
  server.Stop();
  // Opening the session succeeds with the server down: failing to reach it is a matter of the
  // single mail.
  ASSERT_EQ(ini_send_(), 1);
  EXPECT_EQ(Send(u"ops@example.com"), kUnreachable);
}

TEST_F(MailLibrarySmtp, RefusedRecipientLeavesTheSessionUsable) {
  q7::test::SmtpServer server({.username = "", .password = "", .refused_recipients = {"gone@example.com"}});
  ASSERT_TRUE(server.Start());
  UseServer(server);
  ASSERT_EQ(ini_send_(), 1);
  EXPECT_EQ(Send(u"gone@example.com"), kRefused);
  // The session has to take the next mail as if the one before had not been refused.
  EXPECT_EQ(Send(u"ops@example.com"), kSent);
  std::vector<q7::test::ReceivedMail> received = server.Received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].recipients, std::vector<std::string>{"ops@example.com"});
}

// Why a mail was not sent goes to standard error once per reason and session:
// the server's reply, or the failure to reach it; never the password.
TEST_F(MailLibrarySmtp, StandardErrorTellsEachReasonOnce) {
  q7::test::SmtpServer server({.username = "q7user", .password = "s3cret pass",
                                  .refused_recipients = {"gone@example.com"}});
  ASSERT_TRUE(server.Start());
  UseServer(server);
  // The start of the lines that concern the server. What follows is either its reply or the
  // failure to reach it.
  const std::string at_server = "mail not sent: SMTP server 127.0.0.1:" + std::to_string(server.port());

  Configure({{"username", "q7user"}, {"password", "s3cret pass"}});
  testing::internal::CaptureStderr();
  ASSERT_EQ(ini_send_(), 1);
  EXPECT_EQ(Send(u"gone@example.com"), kRefused);
  EXPECT_EQ(Send(u"ops@example.com"), kSent);
  // The same refusal a second time, with a mail sent in between, adds no line.
  EXPECT_EQ(Send(u"gone@example.com"), kRefused);
  EXPECT_EQ(Send(u""), kNotAttempted);
  EXPECT_EQ(Send(u"a b@x"), kNotAttempted);
  close_send_();
  // Five sends fail or are refused for three different reasons' sake and give three lines, in the
  // order in which each reason first came up.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            at_server + " replied: 550 5.1.1 Mailbox unavailable\n"
            "mail not sent: no e-mail address\n"
            "mail not sent: the address \"a b@x\" is not one mailbox\n");

  // A new session tells its reasons again.
  Configure({{"password", "wrong s3cret pass"}});
  testing::internal::CaptureStderr();
  ASSERT_EQ(ini_send_(), 1);
  EXPECT_EQ(Send(u"ops@example.com"), kLoginRefused);
  EXPECT_EQ(Send(u"ops@example.com"), kLoginRefused);
  close_send_();
  std::string told = testing::internal::GetCapturedStderr();
  // rfind with position 0 looks only at the start of the text, so this tests for a prefix.
  EXPECT_EQ(told.rfind(at_server + " replied: 535 ", 0), 0u) << told;
  EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
  // The configured password contains this piece, so not even part of it may be told.
  EXPECT_EQ(told.find("s3cret"), std::string::npos) << told;

  server.Stop();
  testing::internal::CaptureStderr();
  ASSERT_EQ(ini_send_(), 1);
  EXPECT_EQ(Send(u"ops@example.com"), kUnreachable);
  EXPECT_EQ(Send(u"ops@example.com"), kUnreachable);
  told = testing::internal::GetCapturedStderr();
  EXPECT_EQ(told.rfind(at_server + ": Failed to connect", 0), 0u) << told;
  EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
}

// One SMTP reply line to `client`.
void Say(int client, const std::string& reply) {
  // A reply of several lines is passed with its inner CRLFs already in place; only the last is
  // added here. MSG_NOSIGNAL turns a client that has gone into an ignored error, where SIGPIPE
  // would end the whole test program.
  const std::string line = reply + "\r\n";
  (void)!send(client, line.data(), line.size(), MSG_NOSIGNAL);
}

// The next CRLF-ended line from `client` into `line`, keeping what came after
// it in `pending`; false when the client is gone.
bool ReadLine(int client, std::string& pending, std::string& line) {
  // Reads from the socket only while no complete line is waiting. With "EHLO a\r\nMAIL" in
  // `pending` the caller gets "EHLO a" and "MAIL" stays for the next call, so one connection must
  // keep using the same string.
  for (size_t end; (end = pending.find("\r\n")) == std::string::npos;) {
    char chunk[1024];
    const ssize_t got = recv(client, chunk, sizeof chunk, 0);
    // 0 means the client closed the connection, less than 0 an error or the receive time-out that
    // the servers below set.
    if (got <= 0) return false;
    pending.append(chunk, static_cast<size_t>(got));
  }
  const size_t end = pending.find("\r\n");
  line = pending.substr(0, end);
  pending.erase(0, end + 2);
  return true;
}

// An SMTP server that refuses every login and echoes, in its refusal, each
// line the client sent for it, as some servers do in their logs and replies.
class EchoingSmtpServer {
 public:
  // The thread starts last, in the body and not in the initializer list: thread_ is declared
  // before the mutex and the lines that Serve uses, which must exist by then.
  explicit EchoingSmtpServer(std::string mechanism) : mechanism_(std::move(mechanism)) {
    listener_ = ListenOnLoopback(4, port_);
    if (listener_ < 0) {
      ADD_FAILURE() << "the echoing SMTP server cannot listen";
      return;
    }
    thread_ = std::thread([this] { Serve(); });
  }
  // shutdown wakes the thread out of accept4, whose error ends Serve. The descriptor is closed
  // only after the join, so its number cannot go to another file while the thread still uses it.
  ~EchoingSmtpServer() {
    shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    close(listener_);
  }
  // The thread holds a pointer to this object, so it may not be copied.
  EchoingSmtpServer(const EchoingSmtpServer&) = delete;
  EchoingSmtpServer& operator=(const EchoingSmtpServer&) = delete;

  std::string Url() const { return "smtp://127.0.0.1:" + std::to_string(port_); }
  // Every line the client sent after AUTH, the command line included.
  std::vector<std::string> AuthLines() const {
    // Returns a copy made under the lock, as the server's thread may be adding lines.
    std::lock_guard<std::mutex> hold(mutex_);
    return auth_lines_;
  }

 private:
  // Takes one client at a time; a second one waits until the first conversation is over.
  void Serve() {
    for (;;) {
      const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      // After ten seconds without a byte recv gives up, so a client that stays connected and
      // silent cannot hold the destructor's join for good.
      timeval bound{10, 0};
      setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
      Converse(client);
      close(client);
    }
  }

  void Converse(int client) {
    Say(client, "220 echo ESMTP");
    std::string pending;
    std::vector<std::string> exchange;  // the lines of the AUTH under way
    // LOGIN asks for user name and password one by one, the other mechanism takes both in one
    // response.
    const size_t answers = mechanism_ == "LOGIN" ? 2 : 1;
    for (std::string line; ReadLine(client, pending, line);) {
      // Tested before the commands, because a line that comes during a login is an answer,
      // whatever it looks like.
      if (!exchange.empty()) {
        exchange.push_back(line);
      } else if (line.rfind("EHLO", 0) == 0) {
        Say(client, "250-echo\r\n250 AUTH " + mechanism_);
        continue;
      } else if (line.rfind("AUTH", 0) == 0) {
        exchange.push_back(line);
      } else if (line == "QUIT") {
        Say(client, "221 bye");
        return;
      } else {
        Say(client, "503 login first");
        continue;
      }
      // An initial response on the AUTH line counts as the first answer.
      const size_t given = exchange.size() - 1 + (exchange[0].find(' ', 5) != std::string::npos);
      // "AUTH PLAIN" with its response on the line gives 0 + 1 = 1 answer and is refused at once.
      // A bare "AUTH LOGIN" gives 0, then 1 and 2 with the lines that follow, so two prompts go
      // out before the refusal.
      if (given < answers) {
        Say(client, given == 0 && mechanism_ == "LOGIN" ? "334 VXNlcm5hbWU6" : "334 UGFzc3dvcmQ6");
        continue;
      }
      std::string echoed;
      for (const std::string& sent : exchange) echoed += " [" + sent + "]";
      {
        // Kept before the reply, which lets the client (and the test) go on.
        std::lock_guard<std::mutex> hold(mutex_);
        auth_lines_.insert(auth_lines_.end(), exchange.begin(), exchange.end());
      }
      Say(client, "535 5.7.8 Authentication failed for" + echoed);
      // Back to reading commands; the client may try another login or quit.
      exchange.clear();
    }
  }

  std::string mechanism_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  // Mutable so that the const AuthLines can lock it.
  mutable std::mutex mutex_;
  std::vector<std::string> auth_lines_;
};

// Whatever form the password crossed in, a server's echo of it reaches
// standard error masked: base64 in AUTH PLAIN ("\0user\0password") and in
// AUTH LOGIN (user and password apart).
TEST_F(MailLibrarySmtp, EchoedCredentialsAreMaskedOnStandardError) {
  struct Case {
    const char* mechanism;
    const char* password;
  };
  // Both mechanisms, each with a plain password and with one that holds bytes beyond ASCII and
  // signs such as "/", "+" and "=".
  const Case cases[] = {
      {"PLAIN", "s3cret pass"},
      {"LOGIN", "s3cret pass"},
      {"PLAIN", "p\xC3\xA4ss/w+rd=?"},
      {"LOGIN", "p\xC3\xA4ss/w+rd=?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mechanism) + " " + c.password);
    EchoingSmtpServer server(c.mechanism);
    Configure({{"transport", "smtp"}, {"url", server.Url()}, {"username", "q7user"},
               {"password", c.password}});
    testing::internal::CaptureStderr();
    ASSERT_EQ(ini_send_(), 1);
    EXPECT_EQ(Send(u"ops@example.com"), kLoginRefused);
    close_send_();
    const std::string told = testing::internal::GetCapturedStderr();
    const std::vector<std::string> lines = server.AuthLines();
    ASSERT_FALSE(lines.empty());
    // Shows that the server's reply did reach standard error. Without this the checks for missing
    // credentials would also pass on an empty output.
    EXPECT_NE(told.find("535 5.7.8 Authentication failed for [AUTH " + std::string(c.mechanism)),
              std::string::npos)
        << told;
    EXPECT_EQ(told.find(c.password), std::string::npos) << told;
    for (const std::string& line : lines) {
      // The last word of the line: the response in "AUTH PLAIN response". An answer on a line of
      // its own has no blank, so rfind gives npos, npos + 1 wraps to 0 and the whole line is
      // taken.
      const std::string credentials = line.substr(line.rfind(' ') + 1);
      if (credentials == c.mechanism) continue;  // the command line without a response
      EXPECT_EQ(told.find(credentials), std::string::npos) << credentials << " in " << told;
    }
  }
}

// An SMTP server that answers every command up to DATA's 354, takes the
// message and then never answers on that connection again, as a server that
// hangs while it stores the mail. It keeps each line a client sends it after
// the message's end.
class StallingSmtpServer {
 public:
  StallingSmtpServer() {
    listener_ = ListenOnLoopback(4, port_);
    if (listener_ < 0) {
      ADD_FAILURE() << "the stalling SMTP server cannot listen";
      return;
    }
    thread_ = std::thread([this] { Serve(); });
  }
  // The accepting thread is stopped first, so that no client or conversation can be added any
  // more. Shutting the clients down then ends the waiting recv calls. The joins happen without the
  // lock, since a conversation may need it to store a line, and the sockets are closed last.
  ~StallingSmtpServer() {
    shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    {
      std::lock_guard<std::mutex> hold(mutex_);
      for (int client : clients_) shutdown(client, SHUT_RDWR);
    }
    for (std::thread& conversation : conversations_) conversation.join();
    for (int client : clients_) close(client);
    close(listener_);
  }
  StallingSmtpServer(const StallingSmtpServer&) = delete;
  StallingSmtpServer& operator=(const StallingSmtpServer&) = delete;

  std::string Url() const { return "smtp://127.0.0.1:" + std::to_string(port_); }
  // Clients are not removed when they leave, so this counts all the connections accepted so far.
  size_t Connections() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return clients_.size();
  }
  std::vector<std::string> LinesAfterTheData() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return after_data_;
  }

 private:
  void Serve() {
    for (;;) {
      const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      timeval bound{10, 0};  // a hang guard only
      setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
      // Held over both lines, so that the client and its thread are added together. The thread
      // gets the descriptor by value because `client` ends with this round of the loop.
      std::lock_guard<std::mutex> hold(mutex_);
      clients_.push_back(client);
      // A thread for each client: a stalled conversation must not keep the next connection from
      // being accepted.
      conversations_.emplace_back([this, client] { Converse(client); });
    }
  }

  // Passes through three states: commands, each answered; the message, taken in silence up to the
  // line with a single dot; and the stall, in which lines are stored and none is answered.
  void Converse(int client) {
    Say(client, "220 stalling ESMTP");
    std::string pending;
    bool in_data = false, stalled = false;
    for (std::string line; ReadLine(client, pending, line);) {
      if (stalled) {
        std::lock_guard<std::mutex> hold(mutex_);
        after_data_.push_back(line);
      } else if (in_data) {
        stalled = line == ".";
      } else if (line.rfind("EHLO", 0) == 0) {
        Say(client, "250 stalling");
      } else if (line == "DATA") {
        Say(client, "354 go ahead");
        in_data = true;
      } else {
        Say(client, "250 ok");
      }
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<int> clients_;
  std::vector<std::thread> conversations_;
  std::vector<std::string> after_data_;
};

// A server silent after the message's data: the mail is a transport failure,
// and its connection is cut with nothing more said on it. Neither the next
// mail's commands (whose replies a late answer would shift) nor a QUIT, each
// waiting a timeout_s of its own, go to it: one timeout per mail, not two.
TEST_F(MailLibrarySmtp, ServerSilentAfterTheDataCostsOneTimeoutPerMail) {
  StallingSmtpServer server;
  // One second in place of the set-up's 120, because this test really waits for the time-out, once
  // for each mail.
  Configure({{"transport", "smtp"}, {"url", server.Url()}, {"timeout_s", "1"}});
  testing::internal::CaptureStderr();
  ASSERT_EQ(ini_send_(), 1);
  EXPECT_EQ(Send(u"ops@example.com"), kUnreachable);
  EXPECT_EQ(Send(u"ops@example.com"), kUnreachable);
  close_send_();
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("timeout"), std::string::npos) << told;
  // The second mail may not reuse the connection on which an answer is still owed.
  EXPECT_EQ(server.Connections(), 2u) << "each mail on a connection of its own";
  EXPECT_EQ(server.LinesAfterTheData(), std::vector<std::string>{});
}

TEST_F(MailLibrary, StandardErrorTellsAScoreOfReasonsAtMost) {
  ASSERT_EQ(ini_send_(), 1);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 30; ++i) {
    // One "x" more each time makes 30 different addresses and so 30 different reasons, none of
    // which is dropped as a repetition.
    std::u16string address = u"bad address " + std::u16string(static_cast<std::size_t>(i + 1), u'x');
    EXPECT_EQ(Send(address.c_str()), kNotAttempted);
  }
  std::string told = testing::internal::GetCapturedStderr();
  // Twenty reasons and the one line saying that the rest are left out.
  EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 21) << told;
  EXPECT_NE(told.find("\nfurther reasons for mails not sent in this run are left out\n"), std::string::npos);
}

TEST_F(MailLibrary, StandardErrorTellsWhyNoSessionOpened) {
  // ini_send_ itself has to tell the reason here, as no mail is tried.
  Configure({{"maildir", ""}});
  testing::internal::CaptureStderr();
  EXPECT_EQ(ini_send_(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "mail not sent: No mail folder is set\n");
}

TEST_F(MailLibrarySmtp, ConnectionLostWhileTakenUpAgainIsMadeAgainOnce) {
  q7::test::SmtpServer server({.username = "", .password = "", .refused_recipients = {},
                                  .drop_second_transaction = true});
  ASSERT_TRUE(server.Start());
  UseServer(server);
  ASSERT_EQ(ini_send_(), 1);
  ASSERT_EQ(Send(u"first@example.com"), kSent);
  // The caller sees a plain success: the lost connection is replaced within this one call.
  EXPECT_EQ(Send(u"second@example.com"), kSent);
  std::vector<q7::test::ReceivedMail> received = server.Received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].recipients, std::vector<std::string>{"second@example.com"});
  // Different client ends show that the second mail did travel on a new connection.
  EXPECT_NE(received[0].peer, received[1].peer);
}

TEST_F(MailLibrarySmtp, SessionConnectsAgainAfterTheServerRestarted) {
  q7::test::SmtpServer server;
  ASSERT_TRUE(server.Start());
  UseServer(server);
  ASSERT_EQ(ini_send_(), 1);
  ASSERT_EQ(Send(u"first@example.com"), kSent);
  // Ends the connection that the open session still holds; the session learns of it only with the
  // next mail.
  server.Stop();
  ASSERT_TRUE(server.Start());  // the same port again
  EXPECT_EQ(Send(u"second@example.com"), kSent);
  std::vector<q7::test::ReceivedMail> received = server.Received();
  // The server's list outlives the restart, so the first mail is still in it.
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].recipients, std::vector<std::string>{"second@example.com"});
}

}  // namespace
