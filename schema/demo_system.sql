-- Demo data of the system database (ZKSystem.db) for account 001, year 2026.
-- The operators who hold the fixed-asset alert authority FA18082 there:
--   alice    directly
--   wangwei  through the role FA_MANAGERS
--   bob      directly and through the role (listed once); no mobile number
--   lina     through the role; no e-mail address
--   zhaolei  directly; neither e-mail address nor mobile number
-- carol holds FA18082 only in account 002, so she is not told.
-- The login user is not here: init creates it from the settings.
-- Addresses and numbers are reserved examples. Running it again restores the rows.

BEGIN;

INSERT OR REPLACE INTO Ua_User (cUser_Id, cUser_Name, cUserEmail, cUserHand, localeid) VALUES
  ('alice',   'Alice Walker', 'alice.walker@example.com', '+12025550101', 'en-US'),
  ('wangwei', '王伟',         'wang.wei@example.cn',      '13800000001',  'zh-CN'),
  ('bob',     'Bob Chen',     'bob.chen@example.com',     NULL,           'en-US'),
  ('lina',    '李娜',         '',                         '13800000002',  'zh-CN'),
  ('zhaolei', '赵磊',         '',                         NULL,           'zh-CN'),
  ('carol',   'Carol Diaz',   'carol.diaz@example.com',   '+12025550104', 'en-US');

INSERT OR REPLACE INTO UA_role (cGroup_Id, cUser_Id) VALUES
  ('FA_MANAGERS', 'wangwei'),
  ('FA_MANAGERS', 'bob'),
  ('FA_MANAGERS', 'lina');

INSERT OR REPLACE INTO ua_holdauth (cacc_id, iYear, cUser_Id, iisuser, cAuth_Id) VALUES
  ('001', 2026, 'alice',       1, 'FA18082'),
  ('001', 2026, 'bob',         1, 'FA18082'),
  ('001', 2026, 'zhaolei',     1, 'FA18082'),
  ('001', 2026, 'FA_MANAGERS', 0, 'FA18082'),
  ('002', 2026, 'carol',       1, 'FA18082');

INSERT OR REPLACE INTO UA_AccountInfo (cAcc_Id, iYear, iItem, cValue) VALUES
  ('001', 2026, 401, '2026-01-01');

COMMIT;
