#pragma once

#include <QString>

// A file system filled to the brim, for the saves that meet a full disk. A small tmpfs is
// mounted over a folder (mounting needs root, as CI runs; elsewhere the test fails, never
// skips); fill() then takes every free block with a filler file, so the next write that has to
// reach the disk fails with "No space left on device". Files written before fill() stay, and
// creating an empty file still works, as on a real full disk. The folder is unmounted, and
// what was written there gone, when the object goes.
class FullDisk
{
public:
    explicit FullDisk(const QString& folder);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool mounted() const { return m_mounted; }
    void fill();
    void unfill(); // frees the blocks fill() took

private:
    QString m_folder;
    QString m_filler;
    bool m_mounted = false;
};
