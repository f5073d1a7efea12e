-- The suite's system database on SQL Server (T-SQL), the same tables as
-- schema/system.sql: users, authorities, roles, the login users, the account
-- items, the message centre's messages and the notice ledger. Run it in the
-- database that the account databases reach as ZKSystem:
--   sqlcmd -S host,1433 -U sa -d ZKSystem -i schema/sqlserver/system.sql
-- Text comparisons follow the database's collation; the suite's id columns
-- compare exactly when the collation is case-sensitive (e.g. Latin1_General_CS_AS).

IF OBJECT_ID(N'dbo.Ua_User', N'U') IS NULL
CREATE TABLE dbo.Ua_User (
  cUser_Id   nvarchar(20)  NOT NULL PRIMARY KEY,
  cUser_Name nvarchar(40)  NULL,
  cUserEmail nvarchar(100) NULL,
  cUserHand  nvarchar(30)  NULL,   -- mobile number
  localeid   nvarchar(10)  NULL    -- the user's language, e.g. 'en-US', 'zh-CN'
);
GO

-- Authorities held in an account and year: by a user (iisuser 1) or by a role
-- (iisuser 0, cUser_Id then names the role's cGroup_Id in UA_role).
IF OBJECT_ID(N'dbo.ua_holdauth', N'U') IS NULL
CREATE TABLE dbo.ua_holdauth (
  cacc_id  nvarchar(3)  NOT NULL,
  iYear    smallint     NOT NULL,
  cUser_Id nvarchar(20) NOT NULL,
  iisuser  tinyint      NOT NULL,
  cAuth_Id nvarchar(50) NOT NULL,
  CONSTRAINT PK_ua_holdauth PRIMARY KEY (cacc_id, iYear, cUser_Id, iisuser, cAuth_Id)
);
GO

IF OBJECT_ID(N'dbo.UA_role', N'U') IS NULL
CREATE TABLE dbo.UA_role (
  cGroup_Id nvarchar(20) NOT NULL,
  cUser_Id  nvarchar(20) NOT NULL,
  CONSTRAINT PK_UA_role PRIMARY KEY (cGroup_Id, cUser_Id)
);
GO

-- Users that may log in to the suite. cPasswordHash is
-- 'pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>', never a password.
IF OBJECT_ID(N'dbo.UA_Login', N'U') IS NULL
CREATE TABLE dbo.UA_Login (
  cUser_Id      nvarchar(20)  NOT NULL PRIMARY KEY,
  cPasswordHash nvarchar(200) NOT NULL
);
GO

-- Items of an account and year; item 401 is the first day of period 1 as
-- yyyy-mm-dd. An account and year exist for the login when they have items.
IF OBJECT_ID(N'dbo.UA_AccountInfo', N'U') IS NULL
CREATE TABLE dbo.UA_AccountInfo (
  cAcc_Id nvarchar(3)   NOT NULL,
  iYear   smallint      NOT NULL,
  iItem   int           NOT NULL,
  cValue  nvarchar(255) NULL,
  CONSTRAINT PK_UA_AccountInfo PRIMARY KEY (cAcc_Id, iYear, iItem)
);
GO

-- Message-centre messages; dSendTime is the local time of sending.
IF OBJECT_ID(N'dbo.UA_Message', N'U') IS NULL
CREATE TABLE dbo.UA_Message (
  iId       int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  nMsgType  int            NULL,
  cSender   nvarchar(40)   NULL,
  cReceiver nvarchar(20)   NULL,
  cTitle    nvarchar(255)  NULL,
  cContent  nvarchar(max)  NULL,
  cAuthId   nvarchar(50)   NULL,
  cExtra    nvarchar(255)  NULL,
  cParam    nvarchar(255)  NULL,
  dSendTime datetime2(0)   NULL
);
GO

-- The alert purges its old messages by type before each run.
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'UA_Message_nMsgType')
CREATE INDEX UA_Message_nMsgType ON dbo.UA_Message (nMsgType);
GO

-- The notice ledger of [delivery] once_per_period: what the SMS and mail
-- channels told each operator about each expiring card in an account, year
-- and period. Written by the alert run, one short transaction per operator;
-- read by the next run of the same period and by `q7faalert history`.
-- Deleting rows makes the run tell those notices again.
IF OBJECT_ID(N'dbo.FA_NoticeLedger', N'U') IS NULL
CREATE TABLE dbo.FA_NoticeLedger (
  cAcc_Id       nvarchar(3)   NOT NULL,
  iYear         smallint      NOT NULL,
  iPeriod       smallint      NOT NULL,  -- the module's iLastPeriod when told
  cUser_Id      nvarchar(20)  NOT NULL,  -- the operator
  cChannel      nvarchar(20)  NOT NULL CHECK (cChannel <> N''),  -- the channel's name: 'sms', 'mail'
  sCardNum      nvarchar(30)  NOT NULL,  -- the card the notice was about
  cOutcome      nvarchar(8)   NOT NULL CHECK (cOutcome IN (N'sent', N'not_sent')),
  iAttempts     int           NOT NULL,  -- runs that tried it
  dFirstAttempt nvarchar(20)  NOT NULL,  -- UTC 'yyyy-mm-ddThh:mm:ssZ'
  dLastAttempt  nvarchar(20)  NOT NULL,  -- UTC 'yyyy-mm-ddThh:mm:ssZ'
  cLastReason   nvarchar(100) NOT NULL DEFAULT N'',  -- why the last attempt was not sent; '' when sent
  -- With [delivery] receipts: what a delivery report or a bounce said of the
  -- last attempt (N'' none yet), when it came (UTC) and why it failed.
  cReceipt       nvarchar(9)   NOT NULL DEFAULT N''
                 CHECK (cReceipt IN (N'', N'buffered', N'delivered', N'failed', N'bounced')),
  dReceipt       nvarchar(20)  NOT NULL DEFAULT N'',
  cReceiptReason nvarchar(200) NOT NULL DEFAULT N'',
  cContactDigest nvarchar(16)  NULL,  -- the number or address last tried: the first 16 hex digits of its SHA-256, never the contact
  CONSTRAINT PK_FA_NoticeLedger PRIMARY KEY (cAcc_Id, iYear, iPeriod, cUser_Id, cChannel, sCardNum)
);
GO
