#pragma once
// The rows a report reads, kept for the layout to go back over (groups look
// ahead, totals sum their rows). Up to a bound they stay in memory; past it
// they go in blocks to a temporary file and a few blocks are read back at a
// time, so a long listing holds no more memory than a short one.

#include "platform/db/value.h"

#include <memory>
#include <vector>

class QTemporaryFile;

namespace report {

class RowStore {
public:
    // Values (rows times fields) kept in memory before the blocks go to a
    // file: prepared pages hold far more than their rows; a report streamed
    // page by page holds little else, so it keeps fewer.
    static constexpr qint64 kMemoryValues = 256 * 1024;
    static constexpr qint64 kStreamedMemoryValues = 64 * 1024;

    explicit RowStore(qint64 memoryValues = kMemoryValues);
    ~RowStore();
    RowStore(RowStore&&) noexcept;
    RowStore& operator=(RowStore&&) noexcept;

    void setFieldCount(int fields) { fields_ = fields; }
    int fieldCount() const { return fields_; }
    // One value per field.
    void append(std::vector<db::Value>& row);
    int size() const { return count_; }
    bool onDisk() const { return file_ != nullptr; }
    // Valid until the next call.
    const db::Value& value(int row, int field) const;

private:
    static constexpr int kBlockRows = 1024;
    struct Block {
        std::vector<db::Value> values;  // empty once written
        qint64 offset = -1;
        qint64 bytes = 0;
    };
    struct Cached {
        int block = -1;
        std::vector<db::Value> values;
        quint64 used = 0;
    };
    void writeBlock(Block& b);
    const std::vector<db::Value>& load(int block) const;

    qint64 memoryValues_;
    int fields_ = 0;
    int count_ = 0;
    std::vector<Block> blocks_;
    std::unique_ptr<QTemporaryFile> file_;
    mutable Cached cache_[4];
    mutable quint64 clock_ = 0;
    mutable int last_ = -1;  // the block of the last value read
    mutable const std::vector<db::Value>* lastValues_ = nullptr;
};

}  // namespace report
