// Starts the real program under WebKitWebDriver and hands back a selenium driver.
// Each program gets fresh XDG folders, so tests never share stored data.
import { execFile, spawn, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { Builder } from "selenium-webdriver";

const BINARY = process.env.VARNEL_E2E_BINARY;
const DESKTOP_SERVICES = process.env.VARNEL_E2E_DESKTOP_SERVICES;

/** Polls `check` (sync or async) until it answers a truthy value, which is returned. */
export async function waitUntil(check, { timeoutMs = 10_000, what = "the condition" } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

/** Runs a program to its end; answers its exit code, standard output and standard error. */
export function runToEnd(file, args, options = {}) {
  return new Promise((resolve) => {
    execFile(file, args, { timeout: 30_000, ...options }, (error, stdout, stderr) => {
      resolve({ code: error ? (error.code ?? error.signal) : 0, stdout, stderr });
    });
  });
}

/** A private X display (its own Xvfb), for tests that need a tray or the keyboard to themselves. */
export async function startDisplay() {
  const server = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  const number = await new Promise((resolve, reject) => {
    let text = "";
    server.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve(text.trim());
    });
    server.once("exit", () => reject(new Error("Xvfb did not start")));
  });
  return {
    display: `:${number}`,
    async stop() {
      if (server.exitCode !== null) return;
      const exited = new Promise((resolve) => server.once("exit", resolve));
      server.kill("SIGTERM");
      await exited;
    },
  };
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForPort(port, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const open = await new Promise((resolve) => {
      const socket = net.connect(port, "127.0.0.1", () => {
        socket.end();
        resolve(true);
      });
      socket.once("error", () => resolve(false));
    });
    if (open) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`WebKitWebDriver did not listen on ${port}`);
}

// Waits until the program in the driver's process group has ended on its own, so it
// can write what it keeps (website data) before the group is stopped.
function programRunning(groupId) {
  return spawnSync("pgrep", ["-g", String(groupId), "-x", path.basename(BINARY).slice(0, 15)]).status === 0;
}

/** Answers whether the program of that process group ended within the time. */
async function waitForProgramExit(groupId, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (!programRunning(groupId)) return true;
    await new Promise((r) => setTimeout(r, 50));
  }
  return false;
}

/** A fresh folder for a program's XDG data; pass it to several starts to keep data between them. */
export function makeHome() {
  return mkdtempSync(path.join(os.tmpdir(), "varnel-e2e-"));
}

// Inside the session: note the bus address, start the stand-in desktop services
// when asked and wait until they own their names, then become the driver.
const SESSION_SCRIPT = `
printf %s "$DBUS_SESSION_BUS_ADDRESS" > "$VARNEL_E2E_BUS_FILE"
if [ -n "$VARNEL_E2E_SERVICES_LOG" ]; then
  "$VARNEL_E2E_DESKTOP_SERVICES" "$VARNEL_E2E_SERVICES_LOG" &
  while ! grep -q '"ready"' "$VARNEL_E2E_SERVICES_LOG" 2>/dev/null; do sleep 0.02; done
fi
exec "$@"`;

function readJsonLines(file) {
  if (!existsSync(file)) return [];
  return readFileSync(file, "utf8")
    .split("\n")
    .filter(Boolean)
    .map((line) => JSON.parse(line));
}

/**
 * Starts the program; `args` are extra program arguments, `env` extra environment,
 * `home` a folder from makeHome() to reuse (it is then kept when the program stops).
 * With `desktopServices` the session bus also carries a StatusNotifier host, a
 * notification server and a file manager, whose calls `desktopCalls()` lists.
 */
export async function startProgram({ args = [], env = {}, home: sharedHome, desktopServices = false } = {}) {
  if (!BINARY) throw new Error("VARNEL_E2E_BINARY names the test build of the program");
  if (desktopServices && !DESKTOP_SERVICES) throw new Error("VARNEL_E2E_DESKTOP_SERVICES names the stand-in services");
  const home = sharedHome ?? makeHome();
  const port = await freePort();
  const busFile = path.join(home, `bus-${port}`);
  const servicesLog = path.join(home, `desktop-services-${port}.log`);
  const programEnv = {
    ...process.env,
    XDG_DATA_HOME: path.join(home, "data"),
    XDG_CACHE_HOME: path.join(home, "cache"),
    XDG_CONFIG_HOME: path.join(home, "config"),
    MESA_SHADER_CACHE_DISABLE: "true",
    ...env,
  };
  // A session bus of its own per program: the program is single-instance per bus,
  // so programs started side by side would otherwise hand over to each other.
  const driverProcess = spawn(
    "dbus-run-session",
    ["--", "sh", "-c", SESSION_SCRIPT, "session", "WebKitWebDriver", `--port=${port}`, "--host=127.0.0.1"],
    {
      env: {
        ...programEnv,
        VARNEL_E2E_BUS_FILE: busFile,
        ...(desktopServices ? { VARNEL_E2E_SERVICES_LOG: servicesLog, VARNEL_E2E_DESKTOP_SERVICES: DESKTOP_SERVICES } : {}),
      },
      stdio: ["ignore", "ignore", "inherit"],
      detached: true, // its own process group, so stop() ends the bus, the services and the driver together
    },
  );
  await waitForPort(port, 10_000);
  const busAddress = readFileSync(busFile, "utf8");
  const sessionEnv = { ...programEnv, DBUS_SESSION_BUS_ADDRESS: busAddress };
  const driver = await new Builder()
    .usingServer(`http://127.0.0.1:${port}`)
    .withCapabilities({
      browserName: "Varnel",
      "webkitgtk:browserOptions": { binary: BINARY, args: ["--automation", ...args] },
    })
    .build();
  await driver.manage().setTimeouts({ script: 60_000 });
  return {
    driver,
    home,
    /** The environment of the program's session: its display, XDG folders and bus. */
    env: sessionEnv,
    /** Runs an async function body in the page; `done(value)` answers. */
    async inPage(body, ...args) {
      return driver.executeAsyncScript(body, ...args);
    },
    /** Calls a command or host service through the page's bridge; answers {value} or {error}. */
    async invoke(command, args = {}) {
      return driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         window.__VARNEL__.invoke(arguments[0], arguments[1]).then((value) => done({ value }), (error) => done({ error }));`,
        command,
        args,
      );
    },
    /** Starts recording the payloads of these events in the page; `recorded()` reads them. */
    async recordEvents(events) {
      await driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         window.__recorded = window.__recorded || [];
         Promise.all(arguments[0].map((event) =>
           window.__VARNEL__.listen(event, (e) => window.__recorded.push({ event, payload: e.payload }))))
           .then(() => done(), (error) => done(String(error)));`,
        events,
      );
    },
    async recorded() {
      return driver.executeScript("return window.__recorded || []");
    },
    /** "visible" or "hidden": whether the window "main" is on screen. */
    async visibility() {
      return driver.executeScript("return document.visibilityState");
    },
    /** Launches the program a second time in the same session (display, bus, folders). */
    async launchAgain(extraArgs = [], { cwd } = {}) {
      return runToEnd(BINARY, extraArgs, { env: sessionEnv, cwd });
    },
    /** Calls made to the stand-in desktop services, oldest first. */
    desktopCalls() {
      return readJsonLines(servicesLog).filter((line) => !line.ready);
    },
    /** Runs a gdbus subcommand ("call", …) on the program's session bus; answers its standard output. */
    async gdbus([subcommand, ...args]) {
      const result = await runToEnd("gdbus", [subcommand, "--session", ...args], { env: sessionEnv });
      if (result.code !== 0) throw new Error(`gdbus ${subcommand} ${args.join(" ")}: ${result.stderr}`);
      return result.stdout;
    },
    /** Waits for the program to end by itself (after quit_app, say); answers whether it did in time. */
    async exited(timeoutMs = 10_000) {
      return waitForProgramExit(driverProcess.pid, timeoutMs);
    },
    async stop() {
      try {
        // A program that already ended has no window left for the driver to close.
        await driver.quit().catch((error) => {
          if (programRunning(driverProcess.pid)) throw error;
        });
        await waitForProgramExit(driverProcess.pid, 10_000);
      } finally {
        if (driverProcess.exitCode === null && driverProcess.signalCode === null) {
          const exited = new Promise((resolve) => driverProcess.once("exit", resolve));
          process.kill(-driverProcess.pid, "SIGTERM");
          await exited;
        }
        if (!sharedHome) rmSync(home, { recursive: true, force: true });
      }
    },
  };
}
