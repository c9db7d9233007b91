#pragma once

#include <QObject>
#include <QString>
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
