// The window tests' own harness: a failure box that no test expected fails the test
// within seconds and is closed, instead of waiting until ctest gives up. ctest passes
// this run when its output shows that failure.

#include <QTest>

#include "EditorTestSupport.h"

namespace editor::tests {

class UnexpectedBoxTest : public QObject {
  Q_OBJECT

private slots:
  void failureBoxNobodyExpectsFailsTheTest();
};

void UnexpectedBoxTest::failureBoxNobodyExpectsFailsTheTest() {
  EditorUnderTest editor;
  LoadThroughMenu(editor, "/nowhere/party.fc0");  // a failure box, and no MessageBoxCloser
  QVERIFY(editor.window.isVisible());
}

}  // namespace editor::tests

QTEST_MAIN(editor::tests::UnexpectedBoxTest)
#include "UnexpectedBoxTest.moc"
