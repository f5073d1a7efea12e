#pragma once
// The settings of one host process, read from a TOML file by the host (or the
// built-in defaults). Secrets live here and nowhere else; nothing prints them.
// The initial values are the defaults; what each key means, its type and range
// are in the settings table (platform/settings_table.h), which names every
// field here.
#include <cstddef>
#include <string>
#include <vector>

namespace q7 {

struct Settings {
  struct Login {
    std::string user = "DEVOZO";
    std::string password = "DEVOZO";
  } login;
  struct Resources {
    std::string dir;  // the catalogs' folder; empty means the shipped catalogs
    std::string default_locale = "en-US";
  } resources;
  struct Mail {
    std::string library;  // empty means the library built beside the host
    std::string transport = "maildir";  // "maildir" | "smtp"
    std::string maildir = "outbox/maildir";
    std::string url;  // smtp://host:port or smtps://host:port
    std::string from = "q7faalert@localhost";  // a mailbox, display name allowed
    std::string message_id_domain;  // empty: the domain of `from`
    std::string username;
    std::string password;
    int timeout_s = 10;
    // With [delivery] receipts: the envelope sender's mailbox, local@domain;
    // each mail goes from local+TOKEN@domain, so that its bounce names it.
    std::string bounce_address;
  } mail;
  struct Sms {
    std::string library;  // empty means the library built beside the host
    std::string username;
    std::string password;
    std::string sender;  // the sender a gateway is given; empty: the gateway's own
    int timeout_s = 10;
    // The only Kannel sendsms URLs and outbox folders a request may name.
    std::vector<std::string> gateways;
    std::vector<std::string> outbox_dirs;
    // With [delivery] receipts: the URL of the report receiver that Kannel
    // calls for each message's delivery reports.
    std::string receipt_url;
    // One SMS per operator (how many assets, the account, the card numbers
    // that fit in one part) instead of one per asset.
    bool per_operator = false;
  } sms;
  struct Text {
    // Each operator's mail subject and heading and message-centre title in
    // that operator's language instead of the default one.
    bool title_in_operator_language = false;
    // Appended to the mail subject; {account}, {year} and {period} replaced.
    std::string subject_suffix;
  } text;
  struct Regional {
    std::string locale;  // a POSIX locale name for number symbols; empty: "," and "."
    std::string ansi_code_page = "UTF-8";
  } regional;
  struct Database {
    int busy_timeout_ms = 5000;
    int command_timeout_s = 30;  // a statement that runs longer ends with the busy error
    int max_memory_mb = 256;
  } database;
  struct Delivery {
    // Connection errors or time-outs in a row at one channel's server after
    // which that channel's remaining messages of the run are not sent.
    int max_consecutive_failures = 5;
    // Past this many seconds of a run no new SMS or mail delivery starts.
    int max_run_s = 3600;
    // Each SMS and mail notice once per account, year and period: the notice
    // ledger in the system database says what was told; failed ones are tried
    // again in later runs, up to max_attempts.
    bool once_per_period = false;
    int max_attempts = 5;
    // Delivery reports and bounces recorded on the ledger's rows, tied to
    // their notice by a token made with receipt_key (a secret).
    bool receipts = false;
    std::string receipt_key;
    // The system database that `receipts` and `bounces` record into.
    std::string ledger_database;
  } delivery;
  struct Odbc {
    std::string sqlserver_driver = "FreeTDS";  // the ODBC driver for Provider=SQLOLEDB and kin
    std::string password;  // the password of a connection's User ID when the text has none
    // The only SQL Servers a connection may reach ("host", "host,port",
    // "host\instance"); an empty list allows none.
    std::vector<std::string> servers;
  } odbc;
  struct Xml {
    size_t max_text_bytes = 1024u * 1024u;  // far above any real request
  } xml;
  struct Metrics {
    // The Prometheus text file that every alert run writes, {account} and
    // {year} replaced by the request's; empty: none (unless --metrics).
    std::string file;
  } metrics;
  struct Check {
    // Findings of `check` that a site knows and keeps ("bob:cUserHand": the
    // operator and the column the finding names); they no longer fail it.
    std::vector<std::string> accept;
  } check;
};

}  // namespace q7
