#include "ui/main/frmSMTP.h"

#include "core/NumberText.h"
#include "core/QxError.h"
#include "mail/clsSendMail.h"
#include "mail/MailGate.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "store/clsSchedule.h"
#include "store/SharedStores.h"
#include "store/SmtpLog.h"
#include "ui/DialogParts.h"
#include "ui/WindowSupport.h"
#include "engine/DialogMailSend.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

using namespace DialogParts;

namespace {

const QString kTitle = QStringLiteral("SMTP Settings");
const QString kYes = QStringLiteral("Yes");
const QString kNo = QStringLiteral("No");
constexpr int kBoxMargin = 8; // a line edit's frame and inner margin, each side
constexpr int kLowestDelay = 0;
constexpr int kHighestDelay = std::numeric_limits<int16_t>::max();

} // namespace

frmSMTP::frmSMTP(QWidget* parent)
    : QxDialog(parent), m_txtServer(lineEdit(this, "txtServer")), m_txtFrom(lineEdit(this, "txtFrom")),
      m_txtTestTo(lineEdit(this, "txtTestTo")), m_txtMessage(lineEdit(this, "txtMessage")),
      m_txtDelay(lineEdit(this, "txtDelay")), m_txtPort(lineEdit(this, "txtPort")),
      m_chkSecure(new QCheckBox(QStringLiteral("Server requires authentication"), this)),
      m_frSecure(new QGroupBox(QStringLiteral("Authentication"), this)),
      m_txtUser(lineEdit(m_frSecure, "txtUser")), m_txtPassword(lineEdit(m_frSecure, "txtPassword")),
      m_cmdTest(button(this, "cmdTest", QStringLiteral("Send &Test Message"))),
      m_cmdSave(button(this, "cmdSave", QStringLiteral("&Save"))),
      m_cmdExit(button(this, "cmdExit", QStringLiteral("E&xit"))),
      m_lSpoolcount(label(this, "lSpoolcount", QString()))
{
    setObjectName(QStringLiteral("frmSMTP"));
    setWindowTitle(QStringLiteral("SMTP Server Settings"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_chkSecure->setObjectName(QStringLiteral("chkSecure"));
    m_frSecure->setObjectName(QStringLiteral("frSecure"));
    m_txtPassword->setEchoMode(QLineEdit::Password);

    // An ordinary server name or address fits its box whole.
    const int addressWidth =
        fontMetrics().horizontalAdvance(QStringLiteral("reports.scheduler@mail.example.com")) +
        2 * kBoxMargin;
    for (QLineEdit* box : {m_txtServer, m_txtFrom, m_txtTestTo, m_txtMessage, m_txtUser})
        box->setMinimumWidth(addressWidth);

    auto* fields = new QGridLayout;
    fields->setColumnStretch(1, 1);
    int row = 0;
    fields->addWidget(label(this, "Label1", QStringLiteral("SMTP Server")), row, 0);
    fields->addWidget(m_txtServer, row++, 1);
    fields->addWidget(label(this, "Label8", QStringLiteral("SMTP Port")), row, 0);
    fields->addWidget(m_txtPort, row++, 1);
    fields->addWidget(label(this, "Label2", QStringLiteral("From Address")), row, 0);
    fields->addWidget(m_txtFrom, row++, 1);
    fields->addWidget(label(this, "Label3", QStringLiteral("Test Address")), row, 0);
    fields->addWidget(m_txtTestTo, row++, 1);
    fields->addWidget(label(this, "Label5", QStringLiteral("Standard message")), row, 0);
    fields->addWidget(m_txtMessage, row++, 1);
    fields->addWidget(label(this, "Label4", QStringLiteral("Delay Between Messages")), row, 0);
    fields->addWidget(m_txtDelay, row++, 1);
    fields->addWidget(m_chkSecure, row++, 0, 1, 2);

    auto* secure = new QGridLayout(m_frSecure);
    secure->addWidget(label(m_frSecure, "Label6", QStringLiteral("User")), 0, 0);
    secure->addWidget(m_txtUser, 0, 1);
    secure->addWidget(label(m_frSecure, "Label7", QStringLiteral("Password")), 1, 0);
    secure->addWidget(m_txtPassword, 1, 1);

    auto* buttons = buttonRow(m_lSpoolcount, {m_cmdTest, m_cmdSave, m_cmdExit});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(m_frSecure);
    layout->addLayout(buttons);

    // Down the form as it reads: the boxes are made in another order.
    chainTabOrder({m_txtServer, m_txtPort, m_txtFrom, m_txtTestTo, m_txtMessage, m_txtDelay, m_chkSecure,
                   m_txtUser, m_txtPassword, m_cmdTest, m_cmdSave, m_cmdExit});

    connect(m_chkSecure, &QCheckBox::clicked, this, &frmSMTP::chkSecure_Click);
    connect(m_cmdSave, &QPushButton::clicked, this, &frmSMTP::cmdSave_Click);
    connect(m_cmdTest, &QPushButton::clicked, this, &frmSMTP::cmdTest_Click);
    closeOn(m_cmdExit);
    WindowSupport::allowLongValues(*this);
    Form_Load();
}

frmSMTP::~frmSMTP() = default;

void frmSMTP::Form_Load()
{
    const clsSchedule& schedule = qxShared::Schedule();
    m_txtServer->setText(schedule.sSMTPServer());
    m_txtFrom->setText(schedule.sSMTPFrom());
    m_txtTestTo->setText(schedule.TestMessageTo());
    m_txtMessage->setText(schedule.sSMTPMessage());
    m_txtDelay->setText(QString::number(schedule.SMTPDelay()));
    const bool secure = schedule.SMTPAuthentication() == kYes;
    m_chkSecure->setChecked(secure);
    m_frSecure->setEnabled(secure);
    m_txtUser->setText(schedule.SMTPUser());
    m_txtPassword->setText(schedule.SMTPPassword());
    m_txtPort->setText(QString::number(schedule.SMTPPort()));
    m_shown.take({m_txtServer, m_txtFrom, m_txtTestTo, m_txtMessage, m_txtDelay, m_chkSecure, m_txtUser,
                  m_txtPassword, m_txtPort});
}

void frmSMTP::chkSecure_Click()
{
    m_frSecure->setEnabled(m_chkSecure->isChecked());
}

bool frmSMTP::requireText(QLineEdit* box, const QString& message)
{
    if (!box->text().isEmpty())
        return true;
    Messages::show(kTitle, message);
    box->setFocus();
    return false;
}

bool frmSMTP::checkBoxes(bool testAddressNeeded, bool onlyChanged)
{
    // Once a server is named every box a send needs is checked, typed or as stored: settings
    // that cannot send are not taken. Without one only what the user typed is checked.
    const bool everyBox = !onlyChanged || !m_txtServer->text().isEmpty();
    const auto checked = [&](const QLineEdit* box) { return everyBox || m_shown.changed(box); };
    if (checked(m_txtServer) && !requireText(m_txtServer, QStringLiteral("Please enter a server name")))
        return false;
    if (checked(m_txtFrom) && !requireText(m_txtFrom, QStringLiteral("Please enter your email address")))
        return false;
    if (testAddressNeeded &&
        !requireText(m_txtTestTo, QStringLiteral("Please enter a destination address for the test message")))
        return false;
    if (checked(m_txtPort) && !NumberText::wholeNumberIn(m_txtPort->text(), kLowestPort, kHighestPort)) {
        Messages::show(kTitle, QStringLiteral("Please enter the port as a whole number from %1 to %2")
                                   .arg(kLowestPort)
                                   .arg(kHighestPort));
        m_txtPort->setFocus();
        return false;
    }
    // A delay that is no number at all keeps the stored one; a number must be a whole one that fits.
    double delay = 0;
    if (checked(m_txtDelay) && NumberText::wholeNumber(m_txtDelay->text(), &delay) &&
        !NumberText::wholeNumberIn(m_txtDelay->text(), kLowestDelay, kHighestDelay)) {
        Messages::show(kTitle,
                       QStringLiteral("Please enter the delay as a whole number of seconds from %1 to %2")
                           .arg(kLowestDelay)
                           .arg(kHighestDelay));
        m_txtDelay->setFocus();
        return false;
    }
    return true;
}

void frmSMTP::cmdSave_Click()
{
    // Only what the user changed is stored: a stored authentication other than "Yes" stays as the
    // mail delivery reads it. With a server named, a box a send needs that is empty or out of
    // range refuses the save, typed or not, and nothing is stored.
    if (!checkBoxes(false, true))
        return;
    clsSchedule& schedule = qxShared::Schedule();
    const auto changed = [this](const QWidget* control) { return m_shown.changed(control); };
    if (changed(m_txtServer))
        schedule.setSSMTPServer(m_txtServer->text());
    if (changed(m_txtFrom))
        schedule.setSSMTPFrom(m_txtFrom->text());
    if (changed(m_txtTestTo))
        schedule.setTestMessageTo(m_txtTestTo->text());
    if (changed(m_txtMessage))
        schedule.setSSMTPMessage(m_txtMessage->text());
    if (changed(m_txtDelay)) {
        if (const std::optional<int64_t> delay =
                NumberText::wholeNumberIn(m_txtDelay->text(), kLowestDelay, kHighestDelay))
            schedule.setSMTPDelay(static_cast<int16_t>(*delay));
    }
    if (changed(m_chkSecure))
        schedule.setSMTPAuthentication(m_chkSecure->isChecked() ? kYes : kNo);
    if (changed(m_txtUser))
        schedule.setSMTPUser(m_txtUser->text());
    if (changed(m_txtPassword))
        schedule.setSMTPPassword(m_txtPassword->text());
    if (changed(m_txtPort))
        schedule.setSMTPPort(static_cast<int32_t>(
            NumberText::wholeNumberIn(m_txtPort->text(), kLowestPort, kHighestPort).value()));
    if (!WindowSupport::saveSchedule(this))
        return;
    close();
}

void frmSMTP::cmdTest_Click()
{
    if (!checkBoxes(true, false))
        return;
    // A message of the scheduler may be on the wire (this click came inside its wait): the test
    // goes out once it is done.
    QPointer<frmSMTP> self(this);
    MailGate::runWhenFree([self] {
        if (self)
            self->sendTest();
    });
}

void frmSMTP::sendTest()
{
    qxShared::StartSmtpLog(QStringLiteral("Sending Test Message"));
    DialogMailSend mail([] { WindowSupport::saveSmtpLog(); });
    clsSendMail& client = mail.client();
    client.setSMTPHost(m_txtServer->text());
    client.setFrom(m_txtFrom->text());
    client.setRecipient(m_txtTestTo->text());
    client.setSubject(QStringLiteral("Test message from QuilvexMANAGER"));
    client.setMessage(QStringLiteral("Here is a test message from QuilvexMANAGER"));
    client.setSMTPPort(static_cast<int32_t>(
        NumberText::wholeNumberIn(m_txtPort->text(), kLowestPort, kHighestPort).value_or(0)));
    if (m_chkSecure->isChecked()) {
        client.setUseAuthentication(true);
        client.setUsername(m_txtUser->text());
        client.setPassword(m_txtPassword->text());
    }
    // The send pumps events and the dialog may be closed (and deleted) meanwhile: nothing of it
    // is used from here on; the outcome goes to the SMTP log and its box all the same.
    WindowGuard guard(this);
    m_cmdTest->setEnabled(false);
    mail.send();
    if (guard.alive())
        m_cmdTest->setEnabled(true);
}
