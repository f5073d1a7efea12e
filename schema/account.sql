-- An account database (ZKDATA_<account>_<year>.db): the fixed-asset module's
-- settings, asset cards, depreciation records and asset types.
-- Money is TEXT holding the exact decimal with two places ('1234567.50'), so
-- that no amount passes through binary floating point on its way to a
-- decimal(18,2) result. Dates are ISO 8601 text ('2026-12-01').

-- Module settings: the fixed-asset module is csysid 'fa', with the rows
-- cName 'iLastPeriod' (the period last reached) and 'dWritableDate'.
CREATE TABLE IF NOT EXISTS accinformation (
  csysid TEXT NOT NULL,
  cName  TEXT NOT NULL,
  cValue TEXT,
  PRIMARY KEY (csysid, cName)
);

-- Asset cards. A card number may have several cards (one per change); the
-- one with the highest sCardID in force is the asset's current card.
-- dblDeprT<n>: depreciation to date at the end of period n.
-- lDeprMonths<n>: months depreciated to the end of period n (0: before period 1).
CREATE TABLE IF NOT EXISTS fa_Cards (
  sCardID      INTEGER PRIMARY KEY,
  sCardNum     TEXT NOT NULL,
  sAssetNum    TEXT,
  sAssetName   TEXT,
  sTypeNum     TEXT,
  sDeptNames   TEXT,
  lLife        INTEGER,   -- useful life in months
  dblValue     TEXT,
  dblBV        TEXT,
  dInputdate   TEXT,
  dTransDate   TEXT,
  dDisposedate TEXT,
  dblDeprT1  TEXT, dblDeprT2  TEXT, dblDeprT3  TEXT, dblDeprT4  TEXT,
  dblDeprT5  TEXT, dblDeprT6  TEXT, dblDeprT7  TEXT, dblDeprT8  TEXT,
  dblDeprT9  TEXT, dblDeprT10 TEXT, dblDeprT11 TEXT, dblDeprT12 TEXT,
  lDeprMonths0  INTEGER, lDeprMonths1  INTEGER, lDeprMonths2  INTEGER,
  lDeprMonths3  INTEGER, lDeprMonths4  INTEGER, lDeprMonths5  INTEGER,
  lDeprMonths6  INTEGER, lDeprMonths7  INTEGER, lDeprMonths8  INTEGER,
  lDeprMonths9  INTEGER, lDeprMonths10 INTEGER, lDeprMonths11 INTEGER,
  lDeprMonths12 INTEGER
);

CREATE INDEX IF NOT EXISTS fa_Cards_sCardNum ON fa_Cards (sCardNum);

-- Depreciation posted per card and period. Its column names must not repeat
-- the per-period columns of fa_Cards: the alert's statement names those
-- unqualified across the join.
CREATE TABLE IF NOT EXISTS fa_DeprTransactions (
  sCardNum   TEXT NOT NULL,
  iPeriod    INTEGER NOT NULL,
  dblDepr    TEXT,   -- depreciation of the period
  dblDeprSum TEXT,   -- depreciation to date after the period
  PRIMARY KEY (sCardNum, iPeriod)
);

CREATE TABLE IF NOT EXISTS fa_AssetTypes (
  sNum  TEXT PRIMARY KEY,
  sName TEXT
);
