#pragma once

#include "platform/report/ReportObject.h"

#include <memory>
#include <vector>

// A section of a report and the report objects in it.
class ReportSection
{
public:
    int reportObjectCount() const { return int(m_objects.size()); }
    ReportObject& reportObject(int position); // from 1; throws the out-of-range error

    void append(std::unique_ptr<ReportObject> object) { m_objects.push_back(std::move(object)); }

private:
    std::vector<std::unique_ptr<ReportObject>> m_objects;
};
