// The desktop Platform in the real program: the same member checks as the web variant.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { buildPlatformProbe, startCheckServer } from "../shared/probe.mjs";
import { startProgram } from "./harness.mjs";

describe("desktop platform", () => {
  let program;
  let server;
  let probe;
  before(async () => {
    [program, server, probe] = await Promise.all([startProgram(), startCheckServer(), buildPlatformProbe()]);
  });
  after(async () => {
    await program?.stop();
    await server?.close();
  });

  it("passes the member checks", async () => {
    await program.driver.executeScript(probe);
    const results = await program.inPage(
      `const done = arguments[arguments.length - 1];
       window.VarnelProbe.run("desktop", arguments[0]).then(done, (e) => done([{ name: "probe", error: String(e) }]));`,
      { httpUrl: server.url },
    );
    assert.deepEqual(results.filter((r) => r.error), []);
    assert.ok(results.length > 8);
  });
});
