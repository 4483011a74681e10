// The shell and the command bridge, in the real program.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { By, until } from "selenium-webdriver";
import { startProgram } from "./harness.mjs";

describe("desktop shell and command bridge", () => {
  let program;
  before(async () => {
    program = await startProgram();
  });
  after(async () => {
    await program?.stop();
  });

  it("loads the page from the embedded assets into the main window", async () => {
    const { driver } = program;
    await driver.wait(until.elementLocated(By.css("[data-testid=app-frame]")), 20_000);
    assert.equal(await driver.getTitle(), "Varnel");
    assert.equal(await driver.executeScript("return location.href"), "app://localhost/index.html");
    const rect = await driver.manage().window().getRect();
    assert.deepEqual([rect.width, rect.height], [1440, 920]);
  });

  it("carries a raw body up and back byte for byte, from bytes and from a Blob", async () => {
    const result = await program.inPage(`
      const done = arguments[arguments.length - 1];
      (async () => {
        const sent = new Uint8Array(70000);
        for (let i = 0; i < sent.length; i++) sent[i] = (i * 7919 + (i >> 8)) & 0xff;
        const same = (buffer) => {
          const got = new Uint8Array(buffer);
          return got.length === sent.length && got.every((b, i) => b === sent[i]);
        };
        const fromBytes = await window.__VARNEL__.invoke("test_echo", sent);
        const fromBlob = await window.__VARNEL__.invoke("test_echo", new Blob([sent]));
        const empty = await window.__VARNEL__.invoke("test_echo", new Uint8Array(0));
        return { bytes: same(fromBytes), blob: same(fromBlob), empty: empty.byteLength,
                 rawType: fromBytes instanceof ArrayBuffer };
      })().then(done, (e) => done({ error: String(e) }));`);
    assert.deepEqual(result, { bytes: true, blob: true, empty: 0, rawType: true });
  });

  it("answers JSON arguments as JSON and passes header values through percent-encoding", async () => {
    const result = await program.inPage(`
      const done = arguments[arguments.length - 1];
      (async () => {
        const echoed = await window.__VARNEL__.invoke("test_echo", { name: "Zoë ✓", n: [1, 2] });
        let header;
        try {
          await window.__VARNEL__.invoke("fs_write", {}, { headers: { "x-path": "café" } });
        } catch (e) { header = e; }
        return { echoed, header };
      })().then(done, (e) => done({ error: String(e) }));`);
    assert.deepEqual(result.echoed, { name: "Zoë ✓", n: [1, 2] });
    assert.equal(result.header, "Expected a binary payload");
  });

  it("delivers rejections as their text", async () => {
    const result = await program.inPage(`
      const done = arguments[arguments.length - 1];
      const texts = [];
      const attempt = (p) => p.then(() => texts.push("resolved"), (e) => texts.push(e));
      (async () => {
        await attempt(window.__VARNEL__.invoke("test_reject", { text: "No such file: ‘a.png’ (os error 2)" }));
        await attempt(window.__VARNEL__.invoke("fs_copy", { from: "a", to: "b" }));
        await attempt(window.__VARNEL__.invoke("asset_put", new Uint8Array([1])));
        await attempt(window.__VARNEL__.invoke("FS_READ", { path: "x" }));
        return texts;
      })().then(done, (e) => done({ error: String(e) }));`);
    assert.deepEqual(result, [
      "No such file: ‘a.png’ (os error 2)",
      "invalid args `unique` for command `fs_copy`: command fs_copy missing required key unique",
      "Missing 'x-id' header",
      "Unknown command FS_READ",
    ]);
  });

  it("enforces the content security policy on the page", async () => {
    const result = await program.inPage(`
      const done = arguments[arguments.length - 1];
      const violations = [];
      document.addEventListener("securitypolicyviolation", (e) => violations.push(e.violatedDirective));
      const inline = document.createElement("script");
      inline.textContent = "window.__inlineRan = true";
      document.head.appendChild(inline);
      let evalBlocked = false;
      try { (0, eval)("1"); } catch { evalBlocked = true; }
      const img = new Image();
      img.onload = () => done({ inline: window.__inlineRan === true, evalBlocked, dataImage: true, violations });
      img.onerror = () => done({ inline: window.__inlineRan === true, evalBlocked, dataImage: false, violations });
      img.src = "data:image/gif;base64,R0lGODlhAQABAAAAACH5BAEKAAEALAAAAAABAAEAAAICTAEAOw==";`);
    assert.equal(result.inline, false);
    assert.equal(result.evalBlocked, true);
    assert.equal(result.dataImage, true);
    assert.ok(result.violations.some((d) => d.startsWith("script-src")), JSON.stringify(result.violations));
  });

  it("brings host events to every listener in order, and stops after unlisten", async () => {
    const result = await program.inPage(`
      const done = arguments[arguments.length - 1];
      (async () => {
        const first = [], second = [];
        const idA = await window.__VARNEL__.listen("test-event", (e) => first.push(e.payload));
        await window.__VARNEL__.listen("test-event", (e) => second.push(e.payload));
        await window.__VARNEL__.invoke("test_emit", { event: "test-event", count: 200 });
        const until = Date.now() + 10000;
        while ((first.length < 200 || second.length < 200) && Date.now() < until) await new Promise((r) => setTimeout(r, 20));
        window.__VARNEL__.unregisterListener("test-event", idA);
        await window.__VARNEL__.invoke("plugin:event|unlisten", { event: "test-event", eventId: idA });
        await window.__VARNEL__.invoke("test_emit", { event: "test-event", count: 1 });
        await new Promise((r) => setTimeout(r, 300));
        const ordered = (list) => list.every((v, i) => v === i + 1);
        return { first: first.length, second: second.length,
                 inOrder: ordered(first) && ordered(second.slice(0, 200)) && second[200] === 1 };
      })().then(done, (e) => done({ error: String(e) }));`);
    assert.deepEqual(result, { first: 200, second: 201, inOrder: true });
  });

  it("ticks once a second from the host", async () => {
    const ticks = await program.inPage(`
      const done = arguments[arguments.length - 1];
      const seen = [];
      window.__VARNEL__.listen("varnel://tick", (e) => {
        seen.push(e.payload);
        if (seen.length === 2) done(seen);
      });`);
    assert.equal(ticks.length, 2);
    assert.equal(ticks[1], ticks[0] + 1);
  });
});
