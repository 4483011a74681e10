// The host services behind the page's "plugin:" calls, in the real program: start at
// login, the opener, notifications and the dialogs' arguments. Links and files are
// opened by a recording handler that the test makes the default application.
import assert from "node:assert/strict";
import { chmodSync, copyFileSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { pathToFileURL } from "node:url";
import { makeHome, runToEnd, startProgram, waitUntil } from "./harness.mjs";

const RECORDER = "varnel-test-recorder.desktop";
const HANDLED_TYPES = ["x-scheme-handler/http", "x-scheme-handler/https", "x-scheme-handler/mailto",
                       "x-scheme-handler/tel", "text/plain", "inode/directory"];

// Makes a handler that writes each link or path it is given to opened.log the default
// application for links, text files and folders of the program's desktop session.
function installRecorder(home) {
  const script = path.join(home, "record.sh");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${path.join(home, "opened.log")}'\n`);
  chmodSync(script, 0o755);
  mkdirSync(path.join(home, "data", "applications"), { recursive: true });
  writeFileSync(path.join(home, "data", "applications", RECORDER),
    `[Desktop Entry]\nType=Application\nName=Recorder\nExec=${script} %u\nMimeType=${HANDLED_TYPES.join(";")};\nNoDisplay=true\n`);
  mkdirSync(path.join(home, "config"), { recursive: true });
  writeFileSync(path.join(home, "config", "mimeapps.list"),
    `[Default Applications]\n${HANDLED_TYPES.map((t) => `${t}=${RECORDER}`).join("\n")}\n`);
  return () => (existsSync(path.join(home, "opened.log"))
    ? readFileSync(path.join(home, "opened.log"), "utf8").split("\n").filter(Boolean) : []);
}

describe("host services", () => {
  let program;
  let home;
  let opened;
  before(async () => {
    home = makeHome();
    opened = installRecorder(home);
    program = await startProgram({ home, desktopServices: true });
  });
  after(async () => {
    await program?.stop();
    rmSync(home, { recursive: true, force: true });
  });

  it("turns start at login on and off with an autostart entry that starts in the background", async () => {
    const entry = path.join(home, "config", "autostart", "varnel.desktop");
    assert.deepEqual(await program.invoke("plugin:autostart|is_enabled"), { value: false });
    assert.deepEqual(await program.invoke("plugin:autostart|enable"), { value: null });
    assert.deepEqual(await program.invoke("plugin:autostart|is_enabled"), { value: true });
    const text = readFileSync(entry, "utf8");
    assert.match(text, new RegExp(`^Exec=${process.env.VARNEL_E2E_BINARY} --background$`, "m"));
    const check = await runToEnd("desktop-file-validate", [entry]);
    assert.equal(check.code, 0, check.stdout + check.stderr);

    assert.deepEqual(await program.invoke("plugin:autostart|disable"), { value: null });
    assert.equal(existsSync(entry), false);
    assert.deepEqual(await program.invoke("plugin:autostart|is_enabled"), { value: false });
    assert.deepEqual(await program.invoke("plugin:autostart|disable"), { value: null }); // already off
  });

  it("opens web and mail links in their default application and refuses every other scheme", async () => {
    for (const url of ["javascript:alert(1)", "file:///etc/passwd", "data:text/html,x", "ftp://127.0.0.1/x"]) {
      assert.deepEqual(await program.invoke("plugin:opener|open_url", { url }),
        { error: "Only mailto:, tel:, http:// and https:// links can be opened" }, url);
    }
    assert.deepEqual(await program.invoke("plugin:opener|open_url", { url: "https://127.0.0.1/help", with: "xterm" }),
      { error: "Opening with a named program is not allowed" });
    assert.deepEqual(await program.invoke("plugin:opener|open_url", { url: "https://127.0.0.1/help?a=1&b=2" }),
      { value: null });
    assert.deepEqual(await program.invoke("plugin:opener|open_url", { url: "mailto:shop@example.com" }),
      { value: null });
    await waitUntil(() => opened().length === 2, { what: "the links to reach their handler" });
    assert.deepEqual(opened(), ["https://127.0.0.1/help?a=1&b=2", "mailto:shop@example.com"]);
  });

  it("opens documents and folders but not programs or launchers", async () => {
    const files = path.join(home, "files");
    mkdirSync(files, { recursive: true });
    const notes = path.join(files, "notes.txt");
    writeFileSync(notes, "hello\n");
    const script = path.join(files, "run.sh");
    writeFileSync(script, "#!/bin/sh\ntouch ran\n");
    chmodSync(script, 0o755);
    const binary = path.join(files, "tool");
    copyFileSync("/bin/true", binary);
    chmodSync(binary, 0o755);
    const launcher = path.join(files, "start.desktop");
    writeFileSync(launcher, "[Desktop Entry]\nType=Application\nName=x\nExec=touch ran\n");

    for (const refused of [script, binary, launcher]) {
      assert.deepEqual(await program.invoke("plugin:opener|open_path", { path: refused }),
        { error: `Programs and launchers are not opened: ${refused}` });
    }
    assert.deepEqual(await program.invoke("plugin:opener|open_path", { path: path.join(files, "missing.pdf") }),
      { error: `No such file or folder: ${path.join(files, "missing.pdf")}` });
    const before = opened().length;
    assert.deepEqual(await program.invoke("plugin:opener|open_path", { path: notes }), { value: null });
    assert.deepEqual(await program.invoke("plugin:opener|open_path", { path: files }), { value: null });
    await waitUntil(() => opened().length === before + 2, { what: "the file and folder to reach their handler" });
    assert.deepEqual(opened().slice(before), [notes, files]); // the desktop hands local files over as paths
  });

  it("reveals an item through the file manager", async () => {
    const item = path.join(home, "files", "notes.txt");
    assert.deepEqual(await program.invoke("plugin:opener|reveal_item_in_dir", { paths: [item] }), { value: null });
    const call = await waitUntil(() => program.desktopCalls().find((c) => c.call === "ShowItems"),
      { what: "ShowItems" });
    assert.deepEqual(call.uris, [pathToFileURL(item).href]);
    assert.deepEqual(await program.invoke("plugin:opener|reveal_item_in_dir", { paths: ["/no/such/file"] }),
      { error: "No such file or folder: /no/such/file" });
  });

  it("shows the page's notifications and the service's as desktop notifications", async () => {
    const page = await program.inPage(`
      const done = arguments[arguments.length - 1];
      const permission = Notification.permission;
      new Notification("Varnel job printed", { body: "Order 1001 · 2 sheet(s)" });
      done(permission);`);
    assert.equal(page, "granted");
    assert.deepEqual(await program.invoke("plugin:notification|is_permission_granted"), { value: true });
    assert.deepEqual(await program.invoke("plugin:notification|notify",
      { options: { title: "Varnel job failed", body: "Order 1002: no printer" } }), { value: null });
    const shown = await waitUntil(() => {
      const calls = program.desktopCalls().filter((c) => c.call === "Notify");
      return calls.length === 2 ? calls : null;
    }, { what: "two notifications" });
    assert.deepEqual(shown.map((c) => [c.summary, c.body]), [
      ["Varnel job printed", "Order 1001 · 2 sheet(s)"],
      ["Varnel job failed", "Order 1002: no printer"],
    ]);
  });

  it("rejects dialog arguments of the wrong shape and calls the page is not granted", async () => {
    assert.deepEqual(await program.invoke("plugin:dialog|save", { options: { filters: "pdf" } }),
      { error: "invalid args `filters` for command `plugin:dialog|save`: expected a list of {name, extensions}" });
    assert.deepEqual(await program.invoke("plugin:dialog|open", { options: { directory: "yes" } }),
      { error: "invalid args `directory` for command `plugin:dialog|open`: expected a boolean" });
    assert.deepEqual(await program.invoke("plugin:shell|execute", { program: "sh" }),
      { error: "plugin:shell|execute is not allowed" });
  });
});

describe("revealing without a file manager on the bus", () => {
  it("opens the containing folder instead", async () => {
    const home = makeHome();
    const opened = installRecorder(home);
    const program = await startProgram({ home });
    try {
      const item = path.join(home, "record.sh");
      assert.deepEqual(await program.invoke("plugin:opener|reveal_item_in_dir", { paths: [item] }), { value: null });
      await waitUntil(() => opened().length === 1, { what: "the folder to open" });
      assert.deepEqual(opened(), [home]);
    } finally {
      await program.stop();
      rmSync(home, { recursive: true, force: true });
    }
  });
});
