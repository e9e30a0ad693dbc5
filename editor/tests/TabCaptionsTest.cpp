// The captions P1 to P9 show whole and readable on their tabs under the common styles,
// also inside a proxy style as the qt6ct platform theme sets one, and the tabs keep their
// places. ctest runs this at scale 1 and 2, and under qt6ct with a dark palette.

#include <QProxyStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTest>

#include "EditorTestSupport.h"

namespace editor::tests {

class TabCaptionsTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void captionsShowWholeOnTheirTabs_data();
  void captionsShowWholeOnTheirTabs();
};

// The strip as drawn, in device pixels.
QImage Drawn(QTabBar& tabs) { return tabs.grab().toImage().convertToFormat(QImage::Format_RGB32); }

int ColourDistance(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// What the captions add to the strip: the pixels that change when the captions are taken
// away, bounded per tab (in logical pixels), with the strongest contrast of each.
struct CaptionInk {
  QRect box;
  int contrast = 0;
};

QList<CaptionInk> InkOfCaptions(QTabBar& tabs, QRect& inkOutsideTabs) {
  const QImage with = Drawn(tabs);
  QStringList captions;
  for (int i = 0; i < tabs.count(); ++i) {
    captions << tabs.tabText(i);
    tabs.setTabText(i, QString());
  }
  const QImage without = Drawn(tabs);
  for (int i = 0; i < tabs.count(); ++i) tabs.setTabText(i, captions[i]);

  QList<CaptionInk> ink(tabs.count());
  const qreal scale = with.devicePixelRatio();
  for (int y = 0; y < with.height(); ++y)
    for (int x = 0; x < with.width(); ++x) {
      const int contrast = ColourDistance(with.pixel(x, y), without.pixel(x, y));
      if (contrast == 0) continue;
      const QPoint at(int(x / scale), int(y / scale));
      const int tab = tabs.tabAt(at);
      if (tab < 0) {
        inkOutsideTabs |= QRect(at, QSize(1, 1));
        continue;
      }
      ink[tab].box |= QRect(at, QSize(1, 1));
      ink[tab].contrast = std::max(ink[tab].contrast, contrast);
    }
  return ink;
}

void TabCaptionsTest::initTestCase() {
  // Under qt6ct the run must show its theme, or it would pass without testing it.
  if (qEnvironmentVariable("QT_QPA_PLATFORMTHEME") == QStringLiteral("qt6ct")) {
    QCOMPARE(QApplication::style()->name(), QStringLiteral("qt6ct-style"));
    QVERIFY2(QApplication::palette().color(QPalette::Window).lightness() < 80, "the dark palette of qt6ct.conf");
  }
}

void TabCaptionsTest::captionsShowWholeOnTheirTabs_data() {
  QTest::addColumn<QString>("style");  // empty: the style the program started with
  QTest::addColumn<bool>("inProxy");   // inside a proxy style of its own, as qt6ct sets it
  QTest::newRow("as started") << QString() << false;
  for (const char* style : {"Fusion", "Windows"}) {
    QTest::addRow("%s", style) << QString::fromLatin1(style) << false;
    QTest::addRow("%s in a proxy style", style) << QString::fromLatin1(style) << true;
  }
}

void TabCaptionsTest::captionsShowWholeOnTheirTabs() {
  QFETCH(QString, style);
  QFETCH(bool, inProxy);
  if (!style.isEmpty()) {
    QStyle* chosen = QStyleFactory::create(style);
    QVERIFY2(chosen != nullptr, qPrintable(style));
    QApplication::setStyle(inProxy ? new QProxyStyle(chosen) : chosen);
  }
  EditorUnderTest editor;
  QTabBar& tabs = *editor.tabStrip();
  editor.field("txtHP", 0)->setFocus();  // no focus frame on a tab

  QRect inkOutsideTabs;
  const QList<CaptionInk> ink = InkOfCaptions(tabs, inkOutsideTabs);
  QVERIFY2(inkOutsideTabs.isNull(), "captions stay on their tabs");
  const QFontMetrics metrics(tabs.font());
  for (int i = 0; i < tabs.count(); ++i) {
    const QRect tab = tabs.tabRect(i);
    // The tabs share the strip's width and lie in the band above the panel.
    QCOMPARE(tab.left(), 20 * i);
    QCOMPARE(tab.width(), 20);
    QVERIFY(tab.top() >= 0 && tab.bottom() < 48);

    const QRect text = metrics.tightBoundingRect(tabs.tabText(i));
    const QString where = QStringLiteral("%1: ink %2,%3 %4x%5 on tab %6,%7 %8x%9, text %10x%11")
                              .arg(tabs.tabText(i))
                              .arg(ink[i].box.x())
                              .arg(ink[i].box.y())
                              .arg(ink[i].box.width())
                              .arg(ink[i].box.height())
                              .arg(tab.x())
                              .arg(tab.y())
                              .arg(tab.width())
                              .arg(tab.height())
                              .arg(text.width())
                              .arg(text.height());
    QVERIFY2(tab.contains(ink[i].box), qPrintable(where));
    // Whole: the glyphs cover the text's width and height, less a pixel of antialiasing.
    QVERIFY2(ink[i].box.width() >= text.width() - 1 && ink[i].box.height() >= text.height() - 1, qPrintable(where));
    QVERIFY2(ink[i].contrast >= 96, qPrintable(where + QStringLiteral(", contrast %1").arg(ink[i].contrast)));
  }
}

}  // namespace editor::tests

QTEST_MAIN(editor::tests::TabCaptionsTest)
#include "TabCaptionsTest.moc"
