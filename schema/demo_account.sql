-- Demo data of account 001, year 2026 (ZKDATA_001_2026.db), period 12.
-- Four assets end their depreciation life in period 12 (C0001 to C0004);
-- C0005 runs on, C0006 ended earlier, and C0007's current card no longer ends
-- now although its earlier card would. Running it again restores the rows.

BEGIN;

INSERT OR REPLACE INTO accinformation (csysid, cName, cValue) VALUES
  ('fa', 'iLastPeriod', '12'),
  ('fa', 'dWritableDate', '2026-12-01');

INSERT OR REPLACE INTO fa_AssetTypes (sNum, sName) VALUES
  ('01', 'Computer equipment'),
  ('02', 'Network equipment'),
  ('03', 'Office furniture'),
  ('04', 'Vehicles'),
  ('05', 'Office equipment');

INSERT OR REPLACE INTO fa_Cards (
  sCardID, sCardNum, sAssetNum, sAssetName, sTypeNum, sDeptNames,
  lLife, dblValue, dblBV, dInputdate, dTransDate, dDisposedate,
  dblDeprT1, dblDeprT2, dblDeprT3, dblDeprT4, dblDeprT5, dblDeprT6,
  dblDeprT7, dblDeprT8, dblDeprT9, dblDeprT10, dblDeprT11, dblDeprT12,
  lDeprMonths0, lDeprMonths1, lDeprMonths2, lDeprMonths3, lDeprMonths4, lDeprMonths5,
  lDeprMonths6, lDeprMonths7, lDeprMonths8, lDeprMonths9, lDeprMonths10, lDeprMonths11,
  lDeprMonths12)
VALUES
  -- ends: lDeprMonths11 = lLife-1
  (1, 'C0001', 'A-2024-001', 'Dell OptiPlex 7090 desktop', '01', 'Finance',
   36, '3780.00', '180.00', '2023-12-15', NULL, NULL,
   '2500.00', '2600.00', '2700.00', '2800.00', '2900.00', '3000.00',
   '3100.00', '3200.00', '3300.00', '3400.00', '3500.00', '3600.00',
   24, 25, 26, 27, 28, 29,
   30, 31, 32, 33, 34, 35,
   36),
  -- ends: lDeprMonths11 = lLife-1; markup in the name
  (2, 'C0002', 'A-2021-014', 'Router <core> & switch', '02', 'IT; Network',
   60, '6120.00', '120.00', '2021-12-20', NULL, NULL,
   '4900.00', '5000.00', '5100.00', '5200.00', '5300.00', '5400.00',
   '5500.00', '5600.00', '5700.00', '5800.00', '5900.00', '6000.00',
   48, 49, 50, 51, 52, 53,
   54, 55, 56, 57, 58, 59,
   60),
  -- ends: lDeprMonths11 = 0, lDeprMonths12 = lLife (taken over in period 12 with its history)
  (3, 'C0003', 'A-2026-031', '办公桌椅套装', '03', '行政部',
   60, '9800.00', '0.00', '2026-12-03', NULL, NULL,
   '0.00', '0.00', '0.00', '0.00', '0.00', '0.00',
   '0.00', '0.00', '0.00', '0.00', '0.00', '9800.00',
   0, 0, 0, 0, 0, 0,
   0, 0, 0, 0, 0, 0,
   60),
  -- ends: lDeprMonths11 = 0, lDeprMonths12 = lLife-1; no department
  (4, 'C0004', 'A-2016-002', 'Electric forklift', '04', NULL,
   120, '1234567.50', '10288.06', '2016-12-28', NULL, NULL,
   '0.00', '0.00', '0.00', '0.00', '0.00', '0.00',
   '0.00', '0.00', '0.00', '0.00', '0.00', '1224279.44',
   0, 0, 0, 0, 0, 0,
   0, 0, 0, 0, 0, 0,
   119),
  -- runs on: 42 of 60 months
  (5, 'C0005', 'A-2023-007', 'Epson projector', '05', 'Sales',
   60, '4500.00', '1350.00', '2023-06-10', NULL, NULL,
   '2325.00', '2400.00', '2475.00', '2550.00', '2625.00', '2700.00',
   '2775.00', '2850.00', '2925.00', '3000.00', '3075.00', '3150.00',
   30, 31, 32, 33, 34, 35,
   36, 37, 38, 39, 40, 41,
   42),
  -- ended before this year: lDeprMonths11 = lLife
  (6, 'C0006', 'A-2022-003', 'Server rack 42U', '02', 'IT',
   36, '2400.00', '0.00', '2022-09-01', NULL, NULL,
   '2400.00', '2400.00', '2400.00', '2400.00', '2400.00', '2400.00',
   '2400.00', '2400.00', '2400.00', '2400.00', '2400.00', '2400.00',
   36, 36, 36, 36, 36, 36,
   36, 36, 36, 36, 36, 36,
   36),
  -- an earlier card of C0007 that would end now; the later card counts
  (7, 'C0007', 'A-2022-019', 'Delivery van', '04', 'Logistics',
   48, '96000.00', '0.00', '2022-12-05', NULL, NULL,
   '74000.00', '76000.00', '78000.00', '80000.00', '82000.00', '84000.00',
   '86000.00', '88000.00', '90000.00', '92000.00', '94000.00', '96000.00',
   36, 37, 38, 39, 40, 41,
   42, 43, 44, 45, 46, 47,
   48),
  -- the current card of C0007: moved to Sales in period 6, life extended to 60 months
  (8, 'C0007', 'A-2022-019', 'Delivery van', '04', 'Sales',
   60, '96000.00', '19200.00', '2022-12-05', '2026-06-15', NULL,
   '59200.00', '60800.00', '62400.00', '64000.00', '65600.00', '67200.00',
   '68800.00', '70400.00', '72000.00', '73600.00', '75200.00', '76800.00',
   36, 37, 38, 39, 40, 41,
   42, 43, 44, 45, 46, 47,
   48);

-- The alert's statement joins these rows by card number alone, so the demo
-- keeps one row per card number: the posting of period 12 (C0006, fully
-- depreciated, has none).
INSERT OR REPLACE INTO fa_DeprTransactions (sCardNum, iPeriod, dblDepr, dblDeprSum) VALUES
  ('C0001', 12, '100.00', '3600.00'),
  ('C0002', 12, '100.00', '6000.00'),
  ('C0003', 12, '9800.00', '9800.00'),
  ('C0004', 12, '1224279.44', '1224279.44'),
  ('C0005', 12, '75.00', '3150.00'),
  ('C0007', 12, '1600.00', '76800.00');

COMMIT;
