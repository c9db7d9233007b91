/*
 * Passes run-log records and the current-item text to the engine when engine/RunLogRecords.h
 * exists at compile time; otherwise both functions discard their arguments.
 */
#pragma once

#include "store/QxDate.h"

#include <QString>

#if __has_include("engine/RunLogRecords.h")
#include "engine/RunLogRecords.h"
#define QX_HAVE_RUN_LOG_RECORDS 1
#endif

// Run-log records written by the mail code.
inline void runLogEntry(const QString& reportId, const QxDate& start, const QxDate& finish,
                        const QString& nextRun, const QString& text, int pages)
{
#ifdef QX_HAVE_RUN_LOG_RECORDS
    basQuilvex7::WriteLogEntry(reportId, start, finish, nextRun, text, pages);
#else
    (void)reportId, (void)start, (void)finish, (void)nextRun, (void)text, (void)pages;
#endif
}

inline void runLogCurrentItem(const QString& text)
{
#ifdef QX_HAVE_RUN_LOG_RECORDS
    basQXMgr::LogCurrentItem(text);
#else
    (void)text;
#endif
}
