#pragma once
// What a session gives a SQLite database in WAL mode, on either route to it
// (the SQLite driver's files or a SQLite data source through ODBC).

namespace q7 {

// Pages of WAL after which a commit copies them into the database file.
// SQLite's 1,000 would checkpoint (with two syncs) every few operators of a
// large run; 10,000 (40 MB at most) checkpoints a tenth as often.
inline constexpr int kWalCheckpointPages = 10000;

// A database in WAL mode stays consistent through a power loss with
// synchronous=NORMAL, which syncs at checkpoints only: the last commits may be
// lost, none is torn. That makes a commit cheap enough to commit per operator.
inline constexpr char kWalSynchronous[] = "NORMAL";

}  // namespace q7
