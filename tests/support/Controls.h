#pragma once

#include <QObject>
#include <QString>
#include <QTableWidget>
#include <QVariant>
#include <QWidget>

#include <gtest/gtest.h>

// The control of that object name in the window, found as a user's test finds it; the test fails
// when there is none.
template <class T = QWidget> T* child(const QObject& window, const QString& name)
{
    T* found = window.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

template <class T = QWidget> T* child(const QObject* window, const QString& name)
{
    return child<T>(*window, name);
}

// The window's one table of that class (QTableWidget, or FrozenColumnTable for the run log).
template <class T = QTableWidget> T* tableOf(const QObject& window)
{
    T* found = window.findChild<T*>();
    EXPECT_NE(found, nullptr) << "no table";
    return found;
}

template <class T = QTableWidget> T* tableOf(const QObject* window)
{
    return tableOf<T>(*window);
}

// A member of a control array: the control of that object name whose "index" property is index.
template <class T = QWidget> T* child(const QObject& window, const QString& name, int index)
{
    for (T* found : window.findChildren<T*>(name)) {
        if (found->property("index").toInt() == index)
            return found;
    }
    ADD_FAILURE() << name.toStdString() << "(" << index << ")";
    return nullptr;
}
