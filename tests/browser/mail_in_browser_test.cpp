// A mail as a person sees it: the HTML part of a real mail, opened in headless
// Chromium, read back from the browser's own document.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "fixtures/alert_fixture.h"
#include "harness/mail_reader.h"
#include "cli/demo/headless_chromium.h"

namespace q7::test {
namespace {

namespace fs = std::filesystem;

// Appended to the mail's HTML: after the page is parsed it writes the table
// as the browser holds it, the markup found inside the table and whether any
// script of the mail ran, percent-encoded so that the DOM dump carries it
// unchanged.
constexpr const char* kReport = R"(<script>
(function () {
  var rows = [].map.call(document.querySelectorAll('table tr'), function (tr) {
    return [].map.call(tr.cells, function (cell) { return cell.textContent; });
  });
  var markup = document.querySelectorAll('table *:not(tbody):not(tr):not(td)').length;
  var report = {rows: rows, markup: markup, ran: window.q7ran === 1};
  var out = document.createElement('pre');
  out.id = 'q7report';
  out.textContent = encodeURIComponent(JSON.stringify(report));
  document.body.appendChild(out);
})();
</script>)";

// Undoes encodeURIComponent byte by byte: "%E8%BD%A6" turns into the three UTF-8 bytes of 车, and
// other characters pass through. Each '%' must be followed by two hex digits, which
// encodeURIComponent guarantees, since it writes a literal '%' as "%25"; std::stoi throws on
// anything else.
std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Binary mode keeps the CRLF line ends that the search for the To header relies on. A file that
// does not open gives an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

using Row = std::vector<std::string>;

// Takes the eight headings from the shipped catalog of the locale, in column order, so a reworded
// text needs no change here. The order must match the cells of AssetRow.
Row HeaderRow(const std::string& locale) {
  Row row;
  for (const char* key : {"Q7.CW.FA.GDZCSQL_Res.7616", "Q7.CW.FA.Prjzksvr.clszksvr.00069",
                          "Q7.CW.FA.GDZCSQL.clsvouchers.00593", "Q7.CW.FA.GDZCSQL_Res.15176",
                          "Q7.CW.FA.GDZCSQL.clsdataset.00193", "Q7.CW.FA.GDZCSQL.clsdataset.00184",
                          "Q7.CW.FA.Prjzksvr.clszksvr.00083", "Q7.CW.FA.GDZCSQL_Res.50304"}) {
    row.push_back(Text(key, locale));
  }
  return row;
}

// The row as formatted for the values AddExpiringAsset stores: '1234567.5' must show as
// "1,234,567.50", and 1,234,467.50 plus 100.00 gives that value again.
Row AssetRow(const std::string& card, const std::string& name) {
  return {card, "A-" + card, name, "Finance", "36", "1,234,567.50", "1,234,467.50", "100.00"};
}

class MailInBrowserTest : public AlertFixture {
 protected:
  void SetUp() override {
    AlertFixture::SetUp();
    // Skipping in SetUp keeps the test body from running, while TearDown still removes the folder.
    if (!ChromiumIsInstalled()) GTEST_SKIP() << kChromiumPath << " is not installed";
    env_->settings().mail.transport = "maildir";
    env_->settings().mail.maildir = dir_ + "/maildir";
  }

  // The report the browser wrote for the HTML part of the mail in `file`.
  nlohmann::json OpenInBrowser(const fs::path& file) {
    Alternatives parts = ReadAlternatives(ParseMail(ReadFile(file)));
    const fs::path page = fs::path(dir_) / (file.filename().string() + ".html");
    std::ofstream(page, std::ios::binary) << parts.html << kReport;
    const std::string open = "<pre id=\"q7report\">";
    // A browser that a loaded machine starves or kills (its renderer ends,
    // its minutes run out) leaves no page behind: that is the machine's
    // failure, not the mail's, and the same page is opened again. A page
    // that renders wrongly renders so every time.
    ChromiumRun run;
    for (int attempt = 0; attempt < 3; ++attempt) {
      run = RunHeadlessChromium(FileUrl(page.string()), {"--dump-dom"}, 120);
      if (run.finished && run.output.find(open) != std::string::npos) break;
    }
    EXPECT_TRUE(run.finished) << "chromium did not finish";
    std::size_t start = run.output.find(open);
    std::size_t end = run.output.find("</pre>", start);
    if (start == std::string::npos || end == std::string::npos) {
      ADD_FAILURE() << "no report in the DOM:\n" << run.output;
      return nlohmann::json::object();
    }
    start += open.size();
    return nlohmann::json::parse(PercentDecoded(run.output.substr(start, end - start)), nullptr, false);
  }
};

// The asset names carry a script, markup with an ampersand and both kinds of quotes, and Chinese
// text. Each must come back from the browser as the same characters.
TEST_F(MailInBrowserTest, TableShowsEveryAssetAsTextInEachLanguage) {
  const std::string script = "<script>window.q7ran = 1</script>";
  const std::string bold = "<b>Bold</b> & \"Co\" 'Ltd'";
  AddExpiringAsset(1, "C1", script.c_str());
  AddExpiringAsset(2, "C2", bold.c_str());
  AddExpiringAsset(3, "C3", "车床");
  AddOperator("u1", "Lee", "lee@example.org", nullptr, "en-US");
  AddOperator("u2", "王伟", "wang@example.cn", nullptr, "zh-CN");
  RequestParts requestParts;
  requestParts.notify = "mail=\"checked\"";
  // Built directly and not through NewGetDatas, which would put the fake libraries in place and
  // leave no mail on disk.
  auto getDatas = std::make_shared<clsGetDatas>(*env_);
  const std::string result = getDatas->Alert(Request(requestParts), 0);
  ASSERT_EQ(Attribute(result, "success"), "1") << result;

  std::vector<fs::path> mails;
  for (const auto& entry : fs::directory_iterator(dir_ + "/maildir/new")) mails.push_back(entry.path());
  ASSERT_EQ(mails.size(), 2u);
  for (const fs::path& mail : mails) {
    const std::string raw = ReadFile(mail);
    // Directory order is unspecified, so the recipient in the To header decides which catalog the
    // mail is compared with.
    const std::string locale = raw.find("To: wang@example.cn\r\n") != std::string::npos ? "zh-CN" : "en-US";
    SCOPED_TRACE(locale);
    nlohmann::json report = OpenInBrowser(mail);
    ASSERT_TRUE(report.is_object());
    const std::vector<Row> expected = {HeaderRow(locale), AssetRow("C1", script), AssetRow("C2", bold),
                                       AssetRow("C3", "车床")};
    // textContent drops tags, so a name taken as markup would read "Bold" where "<b>Bold</b>" is
    // expected, and the rows would differ.
    EXPECT_EQ(report["rows"].get<std::vector<Row>>(), expected);
    EXPECT_EQ(report["markup"], 0) << "an element inside the table";
    EXPECT_EQ(report["ran"], false) << "a script of an asset name ran";
  }
}

}  // namespace
}  // namespace q7::test
