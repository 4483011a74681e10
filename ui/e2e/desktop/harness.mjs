// Starts the real program under WebKitWebDriver and hands back a selenium driver.
// Each program gets fresh XDG folders, so tests never share stored data.
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { Builder } from "selenium-webdriver";

const BINARY = process.env.VARNEL_E2E_BINARY;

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
async function waitForProgramExit(groupId, timeoutMs) {
  const name = path.basename(BINARY).slice(0, 15);
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const found = spawnSync("pgrep", ["-g", String(groupId), "-x", name]).status === 0;
    if (!found) return;
    await new Promise((r) => setTimeout(r, 50));
  }
}

/** A fresh folder for a program's XDG data; pass it to several starts to keep data between them. */
export function makeHome() {
  return mkdtempSync(path.join(os.tmpdir(), "varnel-e2e-"));
}

/**
 * Starts the program; `args` are extra program arguments, `env` extra environment,
 * `home` a folder from makeHome() to reuse (it is then kept when the program stops).
 */
export async function startProgram({ args = [], env = {}, home: sharedHome } = {}) {
  if (!BINARY) throw new Error("VARNEL_E2E_BINARY names the test build of the program");
  const home = sharedHome ?? makeHome();
  const port = await freePort();
  // A session bus of its own per program: the program is single-instance per bus,
  // so programs started side by side would otherwise hand over to each other.
  const driverProcess = spawn("dbus-run-session", ["--", "WebKitWebDriver", `--port=${port}`, "--host=127.0.0.1"], {
    env: {
      ...process.env,
      XDG_DATA_HOME: path.join(home, "data"),
      XDG_CACHE_HOME: path.join(home, "cache"),
      XDG_CONFIG_HOME: path.join(home, "config"),
      MESA_SHADER_CACHE_DISABLE: "true",
      ...env,
    },
    stdio: ["ignore", "ignore", "inherit"],
    detached: true, // its own process group, so stop() ends the bus and the driver together
  });
  await waitForPort(port, 10_000);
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
    /** Runs an async function body in the page; `done(value)` answers. */
    async inPage(body, ...args) {
      return driver.executeAsyncScript(body, ...args);
    },
    async stop() {
      try {
        await driver.quit();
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
