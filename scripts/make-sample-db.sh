#!/usr/bin/env bash
# Builds the sample folder's SQLite database from its SQL text: sample/Data/sample.db.
set -euo pipefail
cd "$(dirname "$0")/.."
SQL=sample/Data/sample.sql
DB="${1:-sample/Data/sample.db}"
rm -f "$DB.tmp"
sqlite3 -bail "$DB.tmp" < "$SQL"
mv -f "$DB.tmp" "$DB"
echo "$DB"
