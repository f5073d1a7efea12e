-- An account database (ZKDATA_<account>_<year>) on SQL Server (T-SQL), the
-- same tables as schema/account.sql, and the function dbo.Fa_GetAccountDate
-- that the alert's statement calls:
--   sqlcmd -S host,1433 -U sa -d ZKDATA_001_2026 -i schema/sqlserver/account.sql
-- Amounts are decimal(18,2) and dates datetime; the alert's statement converts
-- both to what it shows.

-- Module settings: the fixed-asset module is csysid 'fa', with the rows
-- cName 'iLastPeriod' (the period last reached) and 'dWritableDate'.
IF OBJECT_ID(N'dbo.accinformation', N'U') IS NULL
CREATE TABLE dbo.accinformation (
  csysid nvarchar(10)  NOT NULL,
  cName  nvarchar(50)  NOT NULL,
  cValue nvarchar(255) NULL,
  CONSTRAINT PK_accinformation PRIMARY KEY (csysid, cName)
);
GO

-- Asset cards. A card number may have several cards (one per change); the
-- one with the highest sCardID in force is the asset's current card.
-- dblDeprT<n>: depreciation to date at the end of period n.
-- lDeprMonths<n>: months depreciated to the end of period n (0: before period 1).
IF OBJECT_ID(N'dbo.fa_Cards', N'U') IS NULL
CREATE TABLE dbo.fa_Cards (
  sCardID      int           NOT NULL PRIMARY KEY,
  sCardNum     nvarchar(30)  NOT NULL,
  sAssetNum    nvarchar(30)  NULL,
  sAssetName   nvarchar(255) NULL,
  sTypeNum     nvarchar(20)  NULL,
  sDeptNames   nvarchar(255) NULL,
  lLife        int           NULL,   -- useful life in months
  dblValue     decimal(18,2) NULL,
  dblBV        decimal(18,2) NULL,
  dInputdate   datetime      NULL,
  dTransDate   datetime      NULL,
  dDisposedate datetime      NULL,
  dblDeprT1  decimal(18,2) NULL, dblDeprT2  decimal(18,2) NULL, dblDeprT3  decimal(18,2) NULL,
  dblDeprT4  decimal(18,2) NULL, dblDeprT5  decimal(18,2) NULL, dblDeprT6  decimal(18,2) NULL,
  dblDeprT7  decimal(18,2) NULL, dblDeprT8  decimal(18,2) NULL, dblDeprT9  decimal(18,2) NULL,
  dblDeprT10 decimal(18,2) NULL, dblDeprT11 decimal(18,2) NULL, dblDeprT12 decimal(18,2) NULL,
  lDeprMonths0  int NULL, lDeprMonths1  int NULL, lDeprMonths2  int NULL,
  lDeprMonths3  int NULL, lDeprMonths4  int NULL, lDeprMonths5  int NULL,
  lDeprMonths6  int NULL, lDeprMonths7  int NULL, lDeprMonths8  int NULL,
  lDeprMonths9  int NULL, lDeprMonths10 int NULL, lDeprMonths11 int NULL,
  lDeprMonths12 int NULL
);
GO

IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'fa_Cards_sCardNum')
CREATE INDEX fa_Cards_sCardNum ON dbo.fa_Cards (sCardNum);
GO

-- Depreciation posted per card and period. Its column names must not repeat
-- the per-period columns of fa_Cards: the alert's statement names those
-- unqualified across the join.
IF OBJECT_ID(N'dbo.fa_DeprTransactions', N'U') IS NULL
CREATE TABLE dbo.fa_DeprTransactions (
  sCardNum   nvarchar(30)  NOT NULL,
  iPeriod    int           NOT NULL,
  dblDepr    decimal(18,2) NULL,   -- depreciation of the period
  dblDeprSum decimal(18,2) NULL,   -- depreciation to date after the period
  CONSTRAINT PK_fa_DeprTransactions PRIMARY KEY (sCardNum, iPeriod)
);
GO

IF OBJECT_ID(N'dbo.fa_AssetTypes', N'U') IS NULL
CREATE TABLE dbo.fa_AssetTypes (
  sNum  nvarchar(20)  NOT NULL PRIMARY KEY,
  sName nvarchar(100) NULL
);
GO

-- The period of @date counted in months from the month of @A (the account's
-- first day of period 1, 'yyyy-mm-dd'): @A's month is 1, the month before 0,
-- a year later 13. A Null date gives Null. A function cannot raise an error,
-- so a unit other than 'm' and an @A that is no date fail the statement with
-- a conversion error naming the value.
CREATE OR ALTER FUNCTION dbo.Fa_GetAccountDate (@A nvarchar(30), @date datetime, @unit nvarchar(10))
RETURNS int
WITH SCHEMABINDING
AS
BEGIN
  IF @unit IS NULL OR @unit <> N'm'
    RETURN CONVERT(int, N'Fa_GetAccountDate: unit ' + ISNULL(@unit, N'NULL') + N' is not m');
  DECLARE @start date = CONVERT(date, @A, 23);
  IF @date IS NULL RETURN NULL;
  RETURN (YEAR(@date) - YEAR(@start)) * 12 + MONTH(@date) - MONTH(@start) + 1;
END;
GO
