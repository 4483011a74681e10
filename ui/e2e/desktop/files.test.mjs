// File commands, application paths, the key-value store and assets, in the real program.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { makeHome, startProgram } from "./harness.mjs";

// Runs `body` (the text of an async function of `invoke` and `args`) in the page.
async function inPage(program, body, args = {}) {
  return program.inPage(
    `const done = arguments[arguments.length - 1];
     const invoke = (cmd, a, o) => window.__VARNEL__.invoke(cmd, a, o);
     const attempt = (p) => p.then((v) => ({ value: v }), (e) => ({ error: e }));
     const args = arguments[0];
     (async () => { ${body} })().then(done, (e) => done({ failed: String(e) }));`,
    args,
  );
}

describe("files, store and assets through the bridge", () => {
  let program;
  let home;
  const at = (...parts) => path.join(home, ...parts);

  before(async () => {
    home = makeHome();
    mkdirSync(at("run"));
    mkdirSync(at("config"), { recursive: true });
    writeFileSync(at("config", "user-dirs.dirs"), 'XDG_DOCUMENTS_DIR="$HOME/Documents"\n');
    program = await startProgram({ home, env: { HOME: at("home"), XDG_RUNTIME_DIR: at("run") } });
  });
  after(async () => {
    await program?.stop();
    rmSync(home, { recursive: true, force: true });
  });

  it("answers the program's folders and the user's", async () => {
    const paths = await inPage(program, `return await invoke("app_paths");`);
    assert.deepEqual(paths, {
      data: at("data", "app.varnel.desktop"),
      temp: at("run", "Varnel"),
      documents: at("home", "Documents"),
      downloads: null,
      pictures: null,
      home: at("home"),
    });
    assert.equal(statSync(paths.data).mode & 0o777, 0o700);
    assert.equal(statSync(paths.temp).mode & 0o777, 0o700);
  });

  it("writes, reads, lists, copies, moves and removes files", async () => {
    const dir = at("work");
    const result = await inPage(
      program,
      `const { dir, temp } = args;
       const sent = new Uint8Array(300000);
       for (let i = 0; i < sent.length; i++) sent[i] = (i * 31) & 0xff;
       const photo = dir + "/in/Photo é.bin";
       await invoke("fs_write", sent, { headers: { "x-path": encodeURIComponent(photo) } });
       const back = new Uint8Array(await invoke("fs_read", { path: photo }));
       await invoke("fs_write_text", { path: dir + "/in/a.txt", text: "Zoë" });
       await invoke("fs_mkdir", { path: dir + "/in/Cfolder" });
       const listed = await invoke("fs_list", { path: dir + "/in" });
       const copy = await invoke("fs_copy", { from: dir + "/in/a.txt", to: dir + "/in/a.txt", unique: true });
       const moved = await invoke("fs_move_into", { from: copy, toDir: dir + "/out" });
       const tempFile = temp + "/print.pdf";
       await invoke("fs_write", new Uint8Array([37, 80, 68, 70]), { headers: { "x-path": tempFile } });
       const removed = await attempt(invoke("fs_remove_own", { path: tempFile }));
       const refused = await attempt(invoke("fs_remove_own", { path: dir + "/in/a.txt" }));
       return {
         same: back.length === sent.length && back.every((b, i) => b === sent[i]),
         names: listed.map((e) => e.name),
         entry: listed.find((e) => e.name === "a.txt"),
         folder: listed.find((e) => e.name === "Cfolder").isDir,
         copy, moved, removed, refused,
         exists: [await invoke("fs_exists", { path: dir + "/in" }), await invoke("fs_exists", { path: tempFile })],
         missing: await attempt(invoke("fs_read", { path: dir + "/none" })),
         noName: await attempt(invoke("fs_move_into", { from: "/", toDir: dir })),
       };`,
      { dir, temp: at("run", "Varnel") },
    );
    assert.equal(result.same, true);
    assert.deepEqual(result.names, ["a.txt", "Cfolder", "Photo é.bin"]);
    assert.equal(result.entry.path, path.join(dir, "in", "a.txt"));
    assert.equal(result.entry.size, 4);
    assert.equal(result.entry.isDir, false);
    assert.ok(Math.abs(result.entry.modified - statSync(path.join(dir, "in", "a.txt")).mtimeMs) < 1000);
    assert.equal(result.folder, true);
    assert.equal(result.copy, path.join(dir, "in", "a (1).txt"));
    assert.equal(result.moved, path.join(dir, "out", "a (1).txt"));
    assert.equal(readFileSync(result.moved, "utf8"), "Zoë");
    assert.deepEqual(result.removed, { value: null });
    assert.deepEqual(result.refused, { error: "Refusing to delete a file outside Varnel's folders" });
    assert.deepEqual(result.exists, [true, false]);
    assert.deepEqual(result.missing, { error: "No such file or directory (os error 2)" });
    assert.deepEqual(result.noName, { error: "Invalid source path" });
    assert.equal(existsSync(path.join(dir, "in", "a.txt")), true);
  });

  it("keeps texts under keys and assets under ids", async () => {
    const result = await inPage(
      program,
      `await invoke("store_write", { key: "project-b", value: "{\\"n\\":2}" });
       await invoke("store_write", { key: "project-a", value: "{}" });
       await invoke("store_write", { key: "settings", value: "{\\"theme\\":\\"dark\\"}" });
       const read = await invoke("store_read", { key: "settings" });
       const never = await invoke("store_read", { key: "never-written" });
       const keys = await invoke("store_keys", { prefix: "proj" });
       const all = await invoke("store_keys", { prefix: "" });
       await invoke("store_delete", { key: "project-b" });
       const afterDelete = await invoke("store_keys", { prefix: "proj" });
       const invalid = await attempt(invoke("store_read", { key: "../x" }));

       await invoke("asset_put", new Uint8Array([1, 2, 3]), { headers: { "x-id": "img_0a1b" } });
       await invoke("asset_put", new Uint8Array([9]), { headers: { "x-id": "img_0a1b" } });
       const asset = Array.from(new Uint8Array(await invoke("asset_get", { id: "img_0a1b" })));
       const assets = await invoke("asset_list");
       await invoke("asset_delete", { id: "img_0a1b" });
       const gone = await attempt(invoke("asset_get", { id: "img_0a1b" }));
       const badId = await attempt(invoke("asset_put", new Uint8Array([1]), { headers: { "x-id": ".x" } }));
       return { read, never, keys, all, afterDelete, invalid, asset, assets, gone, badId };`,
    );
    assert.deepEqual(result, {
      read: '{"theme":"dark"}',
      never: null,
      keys: ["project-a", "project-b"],
      all: ["project-a", "project-b", "settings"],
      afterDelete: ["project-a"],
      invalid: { error: "Invalid key" },
      asset: [1, 2, 3],
      assets: ["img_0a1b"],
      gone: { error: "not-found" },
      badId: { error: "Invalid asset id" },
    });
    const stored = at("data", "app.varnel.desktop", "data", "settings.json");
    assert.equal(readFileSync(stored, "utf8"), '{"theme":"dark"}');
    assert.equal(statSync(stored).mode & 0o777, 0o600);
  });
});
