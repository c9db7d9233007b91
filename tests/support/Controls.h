#pragma once

#include <QObject>
#include <QString>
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
