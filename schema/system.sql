-- The suite's system database (ZKSystem.db): users, authorities, roles, the
-- login users, the account items, the message centre's messages and the
-- notice ledger.
-- Text comparisons are exact (BINARY collation): letter case counts.

CREATE TABLE IF NOT EXISTS Ua_User (
  cUser_Id   TEXT PRIMARY KEY,
  cUser_Name TEXT,
  cUserEmail TEXT,
  cUserHand  TEXT,   -- mobile number
  localeid   TEXT    -- the user's language, e.g. 'en-US', 'zh-CN'
);

-- Authorities held in an account and year: by a user (iisuser 1) or by a role
-- (iisuser 0, cUser_Id then names the role's cGroup_Id in UA_role).
CREATE TABLE IF NOT EXISTS ua_holdauth (
  cacc_id  TEXT NOT NULL,
  iYear    INTEGER NOT NULL,
  cUser_Id TEXT NOT NULL,
  iisuser  INTEGER NOT NULL,
  cAuth_Id TEXT NOT NULL,
  PRIMARY KEY (cacc_id, iYear, cUser_Id, iisuser, cAuth_Id)
);

CREATE TABLE IF NOT EXISTS UA_role (
  cGroup_Id TEXT NOT NULL,
  cUser_Id  TEXT NOT NULL,
  PRIMARY KEY (cGroup_Id, cUser_Id)
);

-- Users that may log in to the suite. cPasswordHash is
-- 'pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>', never a password.
CREATE TABLE IF NOT EXISTS UA_Login (
  cUser_Id      TEXT PRIMARY KEY,
  cPasswordHash TEXT NOT NULL
);

-- Items of an account and year; item 401 is the first day of period 1 as
-- yyyy-mm-dd. An account and year exist for the login when they have items.
CREATE TABLE IF NOT EXISTS UA_AccountInfo (
  cAcc_Id TEXT NOT NULL,
  iYear   INTEGER NOT NULL,
  iItem   INTEGER NOT NULL,
  cValue  TEXT,
  PRIMARY KEY (cAcc_Id, iYear, iItem)
);

-- Message-centre messages; dSendTime is local time 'yyyy-mm-ddThh:mm:ss'.
CREATE TABLE IF NOT EXISTS UA_Message (
  iId       INTEGER PRIMARY KEY,
  nMsgType  INTEGER,
  cSender   TEXT,
  cReceiver TEXT,
  cTitle    TEXT,
  cContent  TEXT,
  cAuthId   TEXT,
  cExtra    TEXT,
  cParam    TEXT,
  dSendTime TEXT
);

-- The alert purges its old messages by type before each run.
CREATE INDEX IF NOT EXISTS UA_Message_nMsgType ON UA_Message (nMsgType);

-- The notice ledger of [delivery] once_per_period: what the SMS and mail
-- channels told each operator about each expiring card in an account, year
-- and period. Written by the alert run, one short transaction per operator;
-- read by the next run of the same period and by `q7faalert history`.
-- Deleting rows makes the run tell those notices again.
CREATE TABLE IF NOT EXISTS FA_NoticeLedger (
  cAcc_Id       TEXT NOT NULL,
  iYear         INTEGER NOT NULL,
  iPeriod       INTEGER NOT NULL,  -- the module's iLastPeriod when told
  cUser_Id      TEXT NOT NULL,     -- the operator
  cChannel      TEXT NOT NULL CHECK (cChannel <> ''),  -- the channel's name: 'sms', 'mail'
  sCardNum      TEXT NOT NULL,     -- the card the notice was about
  cOutcome      TEXT NOT NULL CHECK (cOutcome IN ('sent', 'not_sent')),
  iAttempts     INTEGER NOT NULL,  -- runs that tried it
  dFirstAttempt TEXT NOT NULL,     -- UTC 'yyyy-mm-ddThh:mm:ssZ'
  dLastAttempt  TEXT NOT NULL,     -- UTC 'yyyy-mm-ddThh:mm:ssZ'
  cLastReason   TEXT NOT NULL DEFAULT '',  -- why the last attempt was not sent; '' when sent
  -- With [delivery] receipts: what a delivery report or a bounce said of the
  -- last attempt ('' none yet), when it came (UTC) and why it failed.
  cReceipt       TEXT NOT NULL DEFAULT ''
                 CHECK (cReceipt IN ('', 'buffered', 'delivered', 'failed', 'bounced')),
  dReceipt       TEXT NOT NULL DEFAULT '',
  cReceiptReason TEXT NOT NULL DEFAULT '',
  cContactDigest TEXT,             -- the number or address last tried: the first 16 hex digits of its SHA-256, never the contact; Null for none
  PRIMARY KEY (cAcc_Id, iYear, iPeriod, cUser_Id, cChannel, sCardNum)
) WITHOUT ROWID;  -- the rows live in the key's own tree: one write per notice, not two
