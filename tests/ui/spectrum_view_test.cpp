/*
 * Reads pixels from a grabbed image of the spectrum widget to check where the pitch mark and the
 * level bar are drawn, then checks where the port dialog's strip gets its frames from. The drawing
 * tests feed in a frame built by hand, while the dialog tests use a generated CW recording or push
 * samples into a tap. Frames reach the dialog only after a while, so those checks wait with the
 * event loop running, whereas messages and the loss of a frame are checked at once.
 */
#include "ui/spectrum_view.hpp"

#include <cmath>
#include <filesystem>

#include <QComboBox>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "audio/cw_signal.hpp"
#include "audio/spectrum_tap.hpp"
#include "ui/port_dialog.hpp"
#include "ui/test_port_controls.hpp"

using didada::PortDialog;
using didada::SpectrumFrame;
using didada::SpectrumView;

namespace {

// Red needs green below 100 and yellow needs it above 180, so the threshold's tick can never be
// counted as part of the pitch mark.
bool IsRed(QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) < 100 && qBlue(pixel) < 100; }
bool IsYellow(QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) > 180 && qBlue(pixel) < 60; }

// A column's pixels that are red, top to bottom.
int RedIn(const QImage& image, int x) {
  int red = 0;
  for (int y = 0; y < image.height(); ++y) red += IsRed(image.pixel(x, y)) ? 1 : 0;
  return red;
}

SpectrumFrame ToneFrame(double pitchHz) {
  SpectrumFrame frame;
  // The last of the 97 bins lies at 96 × 15.625 = 1500 Hz.
  frame.binHz = 15.625;
  frame.bins = 97;
  for (std::size_t i = 0; i < frame.bins; ++i) {
    // Raises the bins less than one bin width from the pitch. For 700 Hz these are bin 44 at 687.5
    // and bin 45 at 703.125; bin 46 at 718.75 already stays at -80.
    frame.db[i] = std::abs(static_cast<double>(i) * frame.binHz - pitchHz) < frame.binHz ? -6.0f : -80.0f;
  }
  frame.detector.pitchHz = pitchHz;
  frame.detector.toneFound = true;
  frame.detector.level = 0.9;
  frame.detector.threshold = 0.3;
  frame.detector.keyDown = true;
  frame.number = 1;
  return frame;
}

}  // namespace

class SpectrumViewTest : public QObject {
  Q_OBJECT

 private slots:
  void thePitchIsMarkedWhereItIsAndTheLevelStandsOverTheThreshold() {
    SpectrumView view;
    view.resize(400, 100);
    view.setFrame(ToneFrame(700));
    const QImage image = view.grab().toImage();
    // Takes the width from the image, not the 400 set above, because a grab on a scaled display
    // has more pixels than the widget has units.
    const int mark = SpectrumView::XOfHz(700, image.width());
    QVERIFY2(RedIn(image, mark) > image.height() / 2, qPrintable(QString::number(RedIn(image, mark))));
    QCOMPARE(RedIn(image, SpectrumView::XOfHz(400, image.width())), 0);
    QCOMPARE(RedIn(image, SpectrumView::XOfHz(1000, image.width())), 0);

    // The bar: the threshold's tick at half height, the level (three times it) filling the bar.
    const int barX = image.width() - SpectrumView::kBarWidth / 2;
    QVERIFY(IsYellow(image.pixel(barX, image.height() / 2)));
    const QRgb top = image.pixel(barX, 2);
    QVERIFY2(qGreen(top) > 180 && qRed(top) < 120, qPrintable(QString::number(top, 16)));
  }

  void withoutAFrameOnlyTheMessageShows() {
    SpectrumView view;
    view.resize(400, 100);
    // A frame is set first so that the test shows the message discarding it, not merely a view
    // that never had one.
    view.setFrame(ToneFrame(700));
    view.setMessage(QStringLiteral("Нет звукового входа"));
    QVERIFY(!view.hasFrame());
    const QImage image = view.grab().toImage();
    QCOMPARE(RedIn(image, SpectrumView::XOfHz(700, image.width())), 0);
  }

  // The dialog's strip, shown: a missing sound input says so, a recording gives frames with
  // the detector's pitch, the port's own signal line has no spectrum.
  void theDialogWatchesTheChosenInputWhileItIsShown() {
    didada::testing::TestPortControls controls;
    PortDialog dialog({}, controls);
    dialog.setPortValue(QStringLiteral("audio:no-such-sound-input"));
    dialog.show();
    QVERIFY2(dialog.spectrumView()->message().startsWith(QStringLiteral("Нет звукового входа")),
             qPrintable(dialog.spectrumView()->message()));

    QTemporaryDir folder;
    const std::filesystem::path file = folder.filePath(QStringLiteral("signal.wav")).toStdString();
    didada::testing::CwSignal signal;
    signal.pitchHz = 800;
    signal.leadSeconds = 0.1;
    didada::testing::WriteWav(file, signal.Render("CQ CQ CQ"), signal.rate);
    dialog.setPortValue(QStringLiteral("wav:") + QString::fromStdString(file.string()));
    // Returns as soon as a frame arrives; the three seconds are only the limit.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.spectrumView()->hasFrame(), 3000);

    dialog.setPortValue(QStringLiteral("loopback"));
    QVERIFY(!dialog.spectrumView()->hasFrame());
    dialog.hide();
  }
  // The station's own sound input is shown from the running port's tap, never opened again
  // (the name here is no device at all, so opening it would say so).
  void theRunningInputIsShownFromTheStationsOwnPort() {
    didada::SpectrumTap tap(8000);
    didada::testing::TestPortControls controls;
    // Pairs the running input's name with its tap. The dialog has to recognise the same name in
    // the value below, even with a key port after the "+".
    controls.running = {didada::SoundSpec{didada::SoundKind::Input, "the-station's-own"}, &tap};
    PortDialog dialog({}, controls);
    dialog.setPortValue(QStringLiteral("audio:the-station's-own+loopback"));
    dialog.show();
    QCOMPARE(dialog.spectrumView()->message(), QStringLiteral("Ждем звук…"));
    didada::testing::CwSignal signal;
    signal.pitchHz = 700;
    didada::ToneDetectorState state;
    state.pitchHz = 700;
    state.toneFound = true;
    // The samples and the detector's state are pushed by hand, so until this call the strip can
    // only say that it is waiting.
    tap.Push(signal.Render("TEST"), state);
    QTRY_VERIFY_WITH_TIMEOUT(dialog.spectrumView()->hasFrame(), 3000);

    // Another name no longer matches the running input, so the tap must not be used for it and the
    // missing device is reported.
    dialog.setPortValue(QStringLiteral("audio:no-such-sound-input+loopback"));
    QVERIFY(dialog.spectrumView()->message().startsWith(QStringLiteral("Нет звукового входа")));
    dialog.hide();
  }
};

QTEST_MAIN(SpectrumViewTest)
#include "spectrum_view_test.moc"
