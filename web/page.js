// The page around the piece. Its query is the program's command line (?start=30 is --start 30,
// ?windowed is --windowed), its box is where the program's questions and messages appear, and a
// gesture on it lets the browser start the sound. With ?report the page also posts what happened to
// the server that gave it (the browser test's server): console errors, the questions asked, the exit
// code, the music clock with the draws sent, what the canvas shows, and any files a capture wrote.
"use strict";

const tolvarinPage = (() => {
  const query = new URLSearchParams(location.search);
  const stage = document.getElementById("stage");
  const canvas = document.getElementById("canvas");
  const status = document.getElementById("status");
  const box = document.getElementById("box");
  const first = document.getElementById("box-first");
  const second = document.getElementById("box-second");
  let errorShown = false;
  const report = query.has("report") ? { errors: [], output: [], clock: [], asked: [] } : null;

  function programArguments() {
    const args = [];
    for (const [name, value] of query) {
      if (name === "" || name === "report") continue;
      args.push("--" + name);
      if (value !== "") args.push(value);
    }
    return args;
  }

  function say(text) {
    status.textContent = text;
  }

  // The box: a question with Yes and No (Enter and Escape), or a message with OK.
  function ask(text, caption, yesNo) {
    if (report) {
      report.asked.push([caption.trim(), text]);
      // After the test's Alt+Enter a message may come (a browser refuses full screen without a click):
      // it is acknowledged as a person would, and the page goes on to its report.
      if (report.toggled && !yesNo) return Promise.resolve(1);
      post(report);
    }
    document.getElementById("box-caption").textContent = caption.trim();
    document.getElementById("box-text").textContent = text;
    first.textContent = yesNo ? "Yes" : "OK";
    second.textContent = "No";
    second.hidden = !yesNo;
    box.hidden = false;
    first.focus();
    return new Promise(resolve => {
      function answer(value) {
        first.onclick = second.onclick = null;
        document.removeEventListener("keydown", onKey, true);
        box.hidden = true;
        canvas.focus();
        resolve(value);
      }
      function onKey(event) {
        if (event.key !== "Enter" && event.key !== "Escape") return;
        event.preventDefault();
        event.stopPropagation();
        answer(event.key === "Enter" || !yesNo ? 1 : 0);
      }
      first.onclick = () => answer(1);
      second.onclick = () => answer(0);
      document.addEventListener("keydown", onKey, true);
    });
  }

  // Asked right after the answer, while the browser still counts the click as the person's own.
  async function enterFullScreen() {
    if (document.fullscreenElement === stage) return true;
    try {
      await stage.requestFullscreen({ navigationUI: "hide" });
    } catch (error) {
      return false;
    }
    return document.fullscreenElement === stage;
  }

  function leaveFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  }

  function post(body) {
    return fetch("/report", { method: "POST", body: JSON.stringify(body) });
  }

  // Files under a folder of the page's file system, as base64, by name.
  function filesIn(folder) {
    const files = {};
    let names = [];
    try {
      names = Module.FS.readdir(folder);
    } catch (error) {
      return files;
    }
    for (const name of names) {
      if (name === "." || name === "..") continue;
      const bytes = Module.FS.readFile(folder + "/" + name);
      let text = "";
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      files[name] = btoa(text);
    }
    return files;
  }

  function ended(code) {
    say(code === 0 ? "The piece has ended. Reload the page to watch it again." : status.textContent);
    if (!report) return;
    report.code = code;
    if (query.has("frames")) report.files = filesIn(query.get("frames"));
    post(report);
  }

  // Run once right after the program presents a frame, while the canvas still holds it.
  let afterPresent = null;
  function presented() {
    if (!afterPresent) return;
    const run = afterPresent;
    afterPresent = null;
    run();
  }

  // The share of the shown picture's pixels that are not black: what reached the canvas.
  function litShare() {
    const copy = document.createElement("canvas");
    copy.width = canvas.width;
    copy.height = canvas.height;
    const context = copy.getContext("2d");
    context.drawImage(canvas, 0, 0);
    const pixels = context.getImageData(0, 0, copy.width, copy.height).data;
    let lit = 0;
    for (let i = 0; i < pixels.length; i += 4) lit += pixels[i] + pixels[i + 1] + pixels[i + 2] > 24 ? 1 : 0;
    return lit / (pixels.length / 4);
  }

  // A key pressed on the canvas, as a person would press it.
  function press(key) {
    canvas.dispatchEvent(new KeyboardEvent("keydown", { ...key, bubbles: true }));
    canvas.dispatchEvent(new KeyboardEvent("keyup", { ...key, bubbles: true }));
  }

  // Every half second once the music plays, the page's time and the music clock in milliseconds, for
  // the test to see the clock advance; then Alt+Enter, and after four more seconds Escape, which ends
  // the piece and so sends the report.
  function watchClock() {
    // The program draws one frame per animation frame, so counting these counts its frames.
    report.frames = 0;
    const count = () => {
      if (report.clock.length > 0 && report.clock.length < 8) report.frames++;
      requestAnimationFrame(count);
    };
    requestAnimationFrame(count);
    const timer = setInterval(() => {
      const time = Module._TolvarinMusicTime ? Module._TolvarinMusicTime() : 0;
      if (time <= 0) return;
      report.clock.push([performance.now(), time, Module._TolvarinDrawCount()]);
      if (report.clock.length === 8) {
        // Alt+Enter: the program makes its window and context anew, full screen if the browser lets it.
        report.toggled = true;
        const alt = { key: "Alt", code: "AltLeft", keyCode: 18 };
        canvas.dispatchEvent(new KeyboardEvent("keydown", { ...alt, bubbles: true }));
        press({ key: "Enter", code: "Enter", keyCode: 13, altKey: true });
        canvas.dispatchEvent(new KeyboardEvent("keyup", { ...alt, bubbles: true }));
      } else if (report.clock.length === 16) {
        clearInterval(timer);
        afterPresent = () => {
          report.canvasLit = litShare();
          press({ key: "Escape", code: "Escape", keyCode: 27 });
        };
      }
    }, 500);
  }

  // The program's exit unwinds as an ExitStatus through the promise of the frame it ended in: that is
  // its end, not an error.
  addEventListener("unhandledrejection", event => {
    if (event.reason && event.reason.name === "ExitStatus") event.preventDefault();
    else if (report) report.errors.push(String(event.reason));
  });

  if (report) {
    const original = console.error.bind(console);
    console.error = (...args) => {
      report.errors.push(args.join(" "));
      original(...args);
    };
    addEventListener("error", event => report.errors.push(String(event.message)));
    if (!query.has("frames")) watchClock();
  }

  window.Module = {
    canvas: canvas,
    arguments: programArguments(),
    print: text => {
      console.log(text);
      if (report) report.output.push(text);
    },
    // The program's own one-line messages (a bad option, a missing piece) are for the reader.
    printErr: text => {
      console.warn(text);
      say((errorShown ? status.textContent + "\n" : "") + text);
      errorShown = true;
      if (report) report.output.push(text);
    },
    onRuntimeInitialized: () => {
      if (status.textContent.startsWith("Loading")) say("");
    },
    onExit: ended,
    onAbort: what => {
      say("Tolvarin stopped: " + what);
      if (report) {
        report.errors.push("abort: " + what);
        post(report);
      }
    },
  };
  // Without the question there is no click yet, and browsers start no sound without one.
  if (query.has("windowed") || query.has("fullscreen") || query.has("start")) {
    say("Click the picture or press a key to start the sound.");
    const started = () => {
      if (status.textContent.startsWith("Click the picture")) say("");
      removeEventListener("pointerdown", started, true);
      removeEventListener("keydown", started, true);
    };
    addEventListener("pointerdown", started, true);
    addEventListener("keydown", started, true);
  }
  if (!self.crossOriginIsolated) say("This page needs the headers that `make serve-web` sends (cross-origin isolation).");

  return { ask, enterFullScreen, leaveFullScreen, presented, say };
})();
