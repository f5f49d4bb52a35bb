#pragma once
// The progress line vantrel-cli draws on a terminal while a conversion runs:
//   Loading  [##########          ]  50%
// redrawn in place with a carriage return, and blanked before anything else is printed.
#include <condition_variable>
#include <iosfwd>
#include <mutex>
#include <string>
#include <thread>

#include "platform/window.h"

// Turns the conversion's progress messages (the layer's load progress, the steps before the
// writing as "Sorting", then the writing progress) into the text that redraws the line. No
// output of its own.
class CProgressBar {
public:
    // columns: the terminal's width; the line stays shorter than that.
    explicit CProgressBar(int columns);

    // The text that redraws the line for message; empty when the line stays as it is or the
    // message is not a progress message.
    std::string Take(const WindowMessage& message);
    // The text that blanks the drawn line and leaves the cursor at its start; empty when
    // nothing has been drawn since the last Clear.
    std::string Clear();

private:
    enum class Phase { None, Loading, Sorting, Writing };

    int m_barWidth;  // 0: the terminal is too narrow for the bar, only the label and percent
    Phase m_phase = Phase::None;
    int m_percent = -1;
    std::size_t m_drawn = 0;  // length of the line on the terminal
};

// Draws a CProgressBar on a stream from the messages a conversion posts to Window(), on a
// thread of its own that looks at the queue a few dozen times a second.
class CProgressDisplay {
public:
    CProgressDisplay(std::ostream& err, int columns);
    // Finishes, if that has not happened.
    ~CProgressDisplay();
    CProgressDisplay(const CProgressDisplay&) = delete;
    CProgressDisplay& operator=(const CProgressDisplay&) = delete;

    // The window to give the conversion.
    WindowHandle Window() { return &m_receiver; }
    // Starts drawing.
    void Start();
    // Stops drawing for good: the thread ends, the last state is drawn and the line blanked,
    // so whatever the stream gets next starts a line of its own. Only the calling thread
    // writes to the stream afterwards. Further calls do nothing.
    void Finish();
    // Prints line (and a line end) on a line of its own: the bar is blanked first and drawn
    // again with the next progress. From the thread that started the display.
    void Say(const std::string& line);

private:
    void Run();
    // Takes every queued message and draws the state they lead to.
    void Drain();

    std::ostream& m_err;
    CProgressBar m_bar;
    MessageReceiver m_receiver;
    std::mutex m_mutex;
    std::mutex m_drawing;  // the stream and the bar, between the drawing thread and Say
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_finished = false;
    std::thread m_thread;
};
