// The page around the piece. Before the program starts it checks that the browser can play it, makes
// the page cross-origin isolated where the host does not (service-worker.js), and downloads and
// compiles the WebAssembly with a progress bar; whatever is missing it says on the picture. Its query
// is the program's command line (?start=30 is --start 30, ?windowed is --windowed), its box is where the
// program's questions and messages appear, and a gesture on it lets the browser start the sound. With
// ?report the page also posts what happened to the server that gave it, or to the address ?report=
// names (the browser test's server): console errors, the questions asked, the exit code, the music
// clock with the draws sent, what the canvas shows, any files a capture wrote, and why it cannot play.
// With ?report&bench=N it measures instead what the page's own thread spends on each of N frames of the
// live run, and when the page started, then ends the piece with Escape (`make bench-web`).
"use strict";

const tolvarinPage = (() => {
  const query = new URLSearchParams(location.search);
  const stage = document.getElementById("stage");
  const canvas = document.getElementById("canvas");
  const status = document.getElementById("status");
  const box = document.getElementById("box");
  const first = document.getElementById("box-first");
  const second = document.getElementById("box-second");
  const notice = document.getElementById("notice");
  const noticeText = document.getElementById("notice-text");
  const noticeBar = document.getElementById("notice-bar");
  let errorShown = false;
  const report = query.has("report") ? { errors: [], output: [], clock: [], asked: [] } : null;
  const reportTo = query.get("report") || "/report";
  const bench = report && query.has("bench") ? { wanted: Number(query.get("bench")) || 30, frames: [] } : null;

  function programArguments() {
    const args = [];
    for (const [name, value] of query) {
      if (name === "" || name === "report" || name === "bench") continue;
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

  // A plain text body, so that a report to another address needs no preflight.
  function post(body) {
    return fetch(reportTo, { method: "POST", body: JSON.stringify(body) });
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
    if (bench) timeFrame();
    if (report && report.frames !== undefined && report.clock.length > 0 && report.clock.length < 8) report.frames++;
    if (!afterPresent) return;
    const run = afterPresent;
    afterPresent = null;
    run();
  }

  // After a present the program goes on at the browser's next animation frame, so that it draws no
  // more frames than the screen shows, and no faster than the GPU draws them. The loading bar is the
  // exception: it only shows progress, so between its steps the program goes on as soon as the browser
  // has had its turn (a task of its own, in which the browser shows the bar when a frame is due). An
  // animation frame at each of its 38 steps would cost up to 38 of the screen's frames.
  let resumedAt = 0;
  function nextFrame() {
    presented();
    const loading = !running || Module._TolvarinMusicTime() <= 0;
    return new Promise(resolve => {
      if (loading) {
        const channel = new MessageChannel();
        channel.port1.onmessage = resolve;
        channel.port2.postMessage(null);
      } else {
        requestAnimationFrame(resolve);
      }
    }).then(() => { resumedAt = performance.now(); });
  }

  // A frame's cost to this thread: from the moment the program goes on after a present to its next
  // present, so the wait for the GPU between two frames is not counted. Times are milliseconds since
  // the page was opened; a frame is a scene frame once the music plays.
  function timeFrame() {
    const now = performance.now();
    const music = Module._TolvarinMusicTime();
    if (bench.firstFrame === undefined) bench.firstFrame = now;
    if (music > 0 && bench.firstScene === undefined) bench.firstScene = now;
    if (music > 0 && resumedAt > 0 && bench.frames.length < bench.wanted) {
      bench.frames.push([now - resumedAt, music]);
      if (bench.frames.length === bench.wanted) afterPresent = () => press({ key: "Escape", code: "Escape", keyCode: 27 });
    }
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
    // Frames are counted as the program presents them (presented above).
    report.frames = 0;
    const timer = setInterval(() => {
      const time = Module._TolvarinMusicTime();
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

  // What the page shows over the picture until the program runs: progress, or why it cannot play.
  function showNotice(text, done, total) {
    noticeText.textContent = text;
    noticeBar.hidden = done === undefined;
    if (total) noticeBar.max = total;
    if (done !== undefined) noticeBar.value = done;
    notice.hidden = false;
  }

  function cannotPlay(text) {
    showNotice(text);
    notice.classList.add("failed");
    if (report) {
      report.unplayable = text;
      post(report);
    }
    return null;
  }

  function megabytes(bytes) {
    return (bytes / 1e6).toFixed(1) + " MB";
  }

  // Why this browser cannot play the piece at all, or null.
  function missingFeature() {
    if (location.protocol === "file:")
      return "Opened as a file, the page cannot load its program: browsers do not allow it. " +
        "Put the folder on a web server and open its address.";
    if (typeof WebAssembly !== "object")
      return "This browser runs no WebAssembly (or has it switched off), and Tolvarin is a WebAssembly program.";
    const context = document.createElement("canvas").getContext("webgl2");
    if (!context)
      return "This browser gives the page no WebGL2 (it may be switched off, or the graphics driver " +
        "blocked), and Tolvarin draws with it.";
    const lose = context.getExtension("WEBGL_lose_context");
    if (lose) lose.loseContext();
    return null;
  }

  // The mixer thread needs SharedArrayBuffer, which only a cross-origin isolated page has. A host that
  // sends the two headers makes it so; elsewhere the page's service worker adds them, and the page
  // reloads once to come through it. True when the page can go on; false while it reloads or when it
  // cannot play.
  const reloadMark = "tolvarin-isolation-reload";
  async function isolate() {
    let reloaded = false;
    let marked = true;
    try {
      reloaded = sessionStorage.getItem(reloadMark) !== null;
      sessionStorage.removeItem(reloadMark);
    } catch (error) {
      marked = false;
    }
    if (self.crossOriginIsolated) {
      if (report) {
        report.isolation = navigator.serviceWorker && navigator.serviceWorker.controller ? "service worker" : "headers";
        report.reloaded = reloaded;
      }
      return true;
    }
    if (!self.isSecureContext)
      return cannotPlay("This address is plain HTTP. Tolvarin's sound thread needs the page's service " +
        "worker, and browsers run service workers only on secure pages: open it with https:// (or from localhost).");
    if (!("serviceWorker" in navigator))
      return cannotPlay("This browser runs no service workers here (a private window may switch them off), " +
        "and this host does not send the headers that Tolvarin's sound thread needs.");
    // Without the mark the page could reload for ever, so it does not reload at all.
    if (reloaded || !marked)
      return cannotPlay("The page is still not cross-origin isolated after its service worker started. " +
        "Inside another site's frame it cannot be; open the page on its own, or serve it with the headers " +
        "Cross-Origin-Opener-Policy: same-origin and Cross-Origin-Embedder-Policy: require-corp.");
    showNotice("Preparing the page…");
    try {
      await navigator.serviceWorker.register("service-worker.js");
      const ready = await Promise.race([navigator.serviceWorker.ready,
        new Promise(resolve => setTimeout(resolve, 10000))]);
      if (!ready) return cannotPlay("The page's service worker did not start within 10 seconds. Reload the page to try again.");
    } catch (error) {
      return cannotPlay("The browser refused the page's service worker (" + error.message + "), and Tolvarin's " +
        "sound thread needs it on this host. A private window may refuse it; a normal one should not.");
    }
    sessionStorage.setItem(reloadMark, "");
    location.reload();
    return false;
  }

  // The WebAssembly, compiled while it downloads, with the download's progress. It is stored
  // compressed, as static hosts send it as it is, and unpacked on the way; a host that unpacks it
  // itself is understood as well. The compiled module, or null when the page cannot play.
  async function download(name) {
    try {
      const response = await fetch(name);
      if (!response.ok) return cannotPlay(`Tolvarin could not download ${name}: the server answered ${response.status} ${response.statusText}.`);
      const total = Number(response.headers.get("Content-Length")) || 0;
      const reader = response.body.getReader();
      let received = 0;
      let head = new Uint8Array(0);
      // Read until the first bytes tell which of the two forms this is.
      while (head.length < 4) {
        const { done, value } = await reader.read();
        if (done) break;
        const joined = new Uint8Array(head.length + value.length);
        joined.set(head);
        joined.set(value, head.length);
        head = joined;
      }
      const plain = head[0] === 0 && head[1] === 0x61 && head[2] === 0x73 && head[3] === 0x6d;
      if (!plain && (head[0] !== 0x1f || head[1] !== 0x8b)) return cannotPlay(`${name} is damaged: it is neither WebAssembly nor compressed.`);
      if (!plain && typeof DecompressionStream !== "function")
        return cannotPlay("This browser cannot unpack the compressed WebAssembly (it has no DecompressionStream); " +
          "a current Chrome, Edge, Firefox or Safari can.");
      function progress(bytes) {
        received += bytes;
        const part = total >= received ? ` of ${megabytes(total)}` : "";
        showNotice(`Downloading Tolvarin: ${megabytes(received)}${part}`, received, Math.max(total, received));
      }
      // The bytes already read, then the rest as it arrives.
      const body = new ReadableStream({
        start(controller) {
          progress(head.length);
          controller.enqueue(head);
        },
        async pull(controller) {
          const { done, value } = await reader.read();
          if (done) {
            controller.close();
            return;
          }
          progress(value.length);
          controller.enqueue(value);
        },
      });
      const wasm = plain ? body : body.pipeThrough(new DecompressionStream("gzip"));
      const compiled = await WebAssembly.compileStreaming(new Response(wasm, { headers: { "Content-Type": "application/wasm" } }));
      if (bench) bench.downloaded = performance.now();
      return compiled;
    } catch (error) {
      return cannotPlay(`Tolvarin could not download and compile ${name}: ${error.message}.`);
    }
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
      running = true;
      notice.hidden = true;
      if (bench) {
        bench.running = performance.now();
        report.bench = bench;
      }
      // The program's functions can be called from here on.
      if (report && !query.has("frames") && !bench) watchClock();
    },
    onExit: ended,
    onAbort: what => {
      showNotice("Tolvarin stopped: " + what);
      notice.classList.add("failed");
      if (report) {
        report.errors.push("abort: " + what);
        post(report);
      }
    },
  };

  // Without the question there is no click yet, and browsers start no sound without one.
  function askForClick() {
    say("Click the picture or press a key to start the sound.");
    const started = () => {
      if (status.textContent.startsWith("Click the picture")) say("");
      removeEventListener("pointerdown", started, true);
      removeEventListener("keydown", started, true);
    };
    addEventListener("pointerdown", started, true);
    addEventListener("keydown", started, true);
  }

  async function start() {
    const missing = missingFeature();
    if (missing) return cannotPlay(missing);
    if (!(await isolate())) return null;
    if (typeof SharedArrayBuffer !== "function")
      return cannotPlay("This browser has no SharedArrayBuffer even on an isolated page, and Tolvarin's sound thread needs it.");
    // The program's script starts its threads while the WebAssembly downloads and compiles; it
    // instantiates the module once both are ready.
    const compiled = download("tolvarin.wasm.gz");
    Module.instantiateWasm = (imports, receive) => {
      compiled.then(module => {
        if (!module) return;
        showNotice("Starting Tolvarin…");
        WebAssembly.instantiate(module, imports).then(instance => receive(instance, module),
          error => cannotPlay(`Tolvarin could not start its WebAssembly: ${error.message}.`));
      });
      return {};
    };
    if (query.has("windowed") || query.has("fullscreen") || query.has("start")) askForClick();
    const script = document.createElement("script");
    script.src = "tolvarin.js";
    script.onerror = () => cannotPlay("Tolvarin could not download tolvarin.js.");
    document.body.appendChild(script);
    return null;
  }

  // An error before the program runs (a thread's worker refused, say) would leave the picture black.
  let running = false;
  addEventListener("error", event => {
    if (!running && !notice.classList.contains("failed")) cannotPlay("Tolvarin could not start: " + event.message);
  });

  if (report) {
    const original = console.error.bind(console);
    console.error = (...args) => {
      report.errors.push(args.join(" "));
      original(...args);
    };
    addEventListener("error", event => report.errors.push(String(event.message)));
  }
  start();

  return { ask, enterFullScreen, leaveFullScreen, nextFrame, say };
})();
