// The Platform inside the program: every member is one or a few invokes of the
// host's commands or shell services over the command bridge.
import { blobToBytes, openFilePicker } from "../app/files";
import { shellBridge, type ShellBridge } from "./bridge";
import { decodeHttpReply, httpBodyBytes, httpMetaText } from "./http";
import type {
  ApiReply,
  ApiStatus,
  AppPaths,
  BytesOrBlob,
  FsEntry,
  HttpCall,
  Platform,
  PrinterEntry,
  PrintOptionsDto,
  Unsubscribe,
  WatchOptions,
} from "./types";

interface AppInfo {
  os: string;
  arch: string;
  version: string;
  printBackend: string;
  machineName: string;
}

const enc = encodeURIComponent;

function asBytes(answer: unknown): Uint8Array {
  return new Uint8Array(answer as ArrayBuffer);
}

export async function createDesktopPlatform(): Promise<Platform> {
  const bridge = shellBridge();
  if (!bridge) throw new Error("The program's command bridge is missing");
  const info = (await bridge.invoke("app_info")) as AppInfo;
  return new DesktopPlatform(bridge, info);
}

class DesktopPlatform implements Platform {
  readonly kind = "desktop" as const;
  readonly os: string;
  readonly printBackend: string;
  readonly version: string;
  readonly machineName: string;
  readonly supportsAutomation = true;
  private cachedPaths: Promise<AppPaths> | null = null;

  constructor(
    private readonly bridge: ShellBridge,
    info: AppInfo,
  ) {
    this.os = info.os;
    this.printBackend = info.printBackend;
    this.version = info.version;
    this.machineName = info.machineName || "";
  }

  private invoke<T>(command: string, args?: unknown, headers?: Record<string, string>): Promise<T> {
    return this.bridge.invoke(command, args ?? {}, headers ? { headers } : undefined) as Promise<T>;
  }

  private async invokeRaw<T>(command: string, data: BytesOrBlob, headers: Record<string, string>): Promise<T> {
    return this.invoke<T>(command, await blobToBytes(data), headers);
  }

  // --- key-value store and assets ---

  async readJson<T>(key: string): Promise<T | null> {
    const text = await this.invoke<string | null>("store_read", { key });
    if (text === null) return null;
    try {
      return JSON.parse(text) as T;
    } catch {
      return null;
    }
  }

  async writeJson(key: string, value: unknown): Promise<void> {
    await this.invoke("store_write", { key, value: JSON.stringify(value) });
  }

  async deleteJson(key: string): Promise<void> {
    await this.invoke("store_delete", { key });
  }

  listJson(prefix: string): Promise<string[]> {
    return this.invoke("store_keys", { prefix });
  }

  async putAsset(id: string, data: BytesOrBlob): Promise<void> {
    await this.invokeRaw("asset_put", data, { "x-id": enc(id) });
  }

  async getAsset(id: string): Promise<Blob | null> {
    try {
      return new Blob([await this.invoke<ArrayBuffer>("asset_get", { id })]);
    } catch (error) {
      if (String(error).includes("not-found")) return null;
      throw error;
    }
  }

  async deleteAsset(id: string): Promise<void> {
    await this.invoke("asset_delete", { id });
  }

  listAssets(): Promise<string[]> {
    return this.invoke("asset_list");
  }

  // --- files ---

  async saveFile(data: BytesOrBlob, defaultName: string, filters: { name: string; extensions: string[] }[]) {
    const path = await this.invoke<string | null>("plugin:dialog|save", { options: { defaultPath: defaultName, filters } });
    if (typeof path !== "string") return null;
    await this.writeFile(path, data);
    return path;
  }

  openFiles(options: { multiple?: boolean; filters?: { name: string; extensions: string[] }[] }): Promise<File[]> {
    return openFilePicker(options);
  }

  async pickFolder(title: string): Promise<string | null> {
    const answer = await this.invoke<unknown>("plugin:dialog|open", {
      options: { directory: true, multiple: false, title },
    });
    return typeof answer === "string" ? answer : null;
  }

  async readFile(path: string): Promise<Uint8Array> {
    return asBytes(await this.invoke("fs_read", { path }));
  }

  async writeFile(path: string, data: BytesOrBlob): Promise<void> {
    await this.invokeRaw("fs_write", data, { "x-path": enc(path) });
  }

  async writeTextFile(path: string, text: string): Promise<void> {
    await this.invoke("fs_write_text", { path, text });
  }

  moveInto(from: string, toDir: string): Promise<string> {
    return this.invoke("fs_move_into", { from, toDir });
  }

  copyFile(from: string, to: string, unique: boolean): Promise<string> {
    return this.invoke("fs_copy", { from, to, unique });
  }

  listDir(path: string): Promise<FsEntry[]> {
    return this.invoke("fs_list", { path });
  }

  async mkdir(path: string): Promise<void> {
    await this.invoke("fs_mkdir", { path });
  }

  exists(path: string): Promise<boolean> {
    return this.invoke("fs_exists", { path });
  }

  async removeOwnFile(path: string): Promise<void> {
    await this.invoke("fs_remove_own", { path });
  }

  paths(): Promise<AppPaths> {
    if (!this.cachedPaths) {
      this.cachedPaths = this.invoke<AppPaths>("app_paths");
      // A failed first call must not poison the cache for the rest of the session.
      this.cachedPaths.catch(() => (this.cachedPaths = null));
    }
    return this.cachedPaths;
  }

  /** A fresh path in the program's own temporary folder; nothing is created. */
  async tempFilePath(name: string): Promise<string> {
    return tempFilePathIn((await this.paths()).temp, name);
  }

  async revealPath(path: string): Promise<void> {
    await this.invoke("plugin:opener|reveal_item_in_dir", { paths: [path] });
  }

  async openPath(path: string): Promise<void> {
    await this.invoke("plugin:opener|open_path", { path });
  }

  async openUrl(url: string): Promise<void> {
    await this.invoke("plugin:opener|open_url", { url });
  }

  async viewPdf(bytes: BytesOrBlob, name: string): Promise<void> {
    const path = await this.tempFilePath(name.endsWith(".pdf") ? name : `${name}.pdf`);
    await this.writeFile(path, bytes);
    await this.openPath(path);
  }

  // --- printing ---

  listPrinters(): Promise<PrinterEntry[]> {
    return this.invoke("printers_list");
  }

  async printPdf(bytes: BytesOrBlob, options: PrintOptionsDto): Promise<unknown> {
    const path = await this.tempFilePath("print.pdf");
    await this.writeFile(path, bytes);
    try {
      return await this.invoke("print_pdf", { path, options });
    } finally {
      this.removeOwnFile(path).catch(() => {});
    }
  }

  async printRaster(pages: BytesOrBlob[], dpi: number, options: PrintOptionsDto): Promise<string> {
    const written: string[] = [];
    try {
      for (let i = 0; i < pages.length; i++) {
        const path = await this.tempFilePath(`page-${i + 1}.png`);
        await this.writeFile(path, pages[i]);
        written.push(path);
      }
      return await this.invoke<string>("print_images", { paths: written, dpi, options });
    } finally {
      for (const path of written) this.removeOwnFile(path).catch(() => {});
    }
  }

  // --- folder watching ---

  async watchStart(id: string, path: string, options: WatchOptions): Promise<void> {
    await this.invoke("watch_start", {
      id,
      path,
      recursive: options.recursive,
      poll: options.poll,
      pollIntervalSecs: options.pollIntervalSecs ?? null,
      excludeDirs: options.excludeDirs ?? null,
    });
  }

  async watchStop(id: string): Promise<void> {
    await this.invoke("watch_stop", { id });
  }

  onWatch(handler: (payload: unknown) => void) {
    return this.subscribe("varnel://watch", handler);
  }

  onWatchError(handler: (payload: unknown) => void) {
    return this.subscribe("varnel://watch-error", handler);
  }

  // --- local API ---

  async apiStart(port: number, bindLan: boolean, token: string): Promise<void> {
    await this.invoke("api_start", { port, bindLan, token });
  }

  async apiStop(): Promise<void> {
    await this.invoke("api_stop");
  }

  apiStatus(): Promise<ApiStatus> {
    return this.invoke("api_status");
  }

  onApiRequest(handler: (payload: unknown) => void) {
    return this.subscribe("varnel://api-request", handler);
  }

  async apiBody(id: number): Promise<Uint8Array> {
    return asBytes(await this.invoke("api_body", { id }));
  }

  async apiRespond(id: number, reply: ApiReply): Promise<void> {
    const body =
      typeof reply.body === "string" ? new TextEncoder().encode(reply.body) : (reply.body ?? new Uint8Array(0));
    const headers: Record<string, string> = {
      "x-id": String(id),
      "x-status": String(reply.status),
      "x-headers": enc(JSON.stringify(reply.headers ?? [])),
    };
    if (reply.file) headers["x-file"] = enc(reply.file);
    await this.invoke("api_respond", body, headers);
  }

  // --- HTTP, tick, window and tray ---

  async http(call: HttpCall) {
    const frame = asBytes(
      await this.invoke("http_request", httpBodyBytes(call.body), { "x-meta": enc(httpMetaText(call)) }),
    );
    const { meta, body } = decodeHttpReply(frame);
    return { status: meta.status, headers: meta.headers, url: meta.url, body };
  }

  onTick(handler: (count: number) => void) {
    return this.subscribe("varnel://tick", handler as (payload: unknown) => void);
  }

  async setBackgroundActivity(active: boolean): Promise<void> {
    await this.invoke("set_background_activity", { active });
  }

  async notify(title: string, body: string): Promise<void> {
    try {
      if (typeof Notification === "undefined") return;
      let granted =
        Notification.permission === "default"
          ? (await this.invoke<boolean>("plugin:notification|is_permission_granted")) === true
          : Notification.permission === "granted";
      if (!granted) granted = (await Notification.requestPermission()) === "granted";
      if (granted) new Notification(title, { title, body } as NotificationOptions);
    } catch {
      // A notice that cannot be shown is not worth interrupting the user for.
    }
  }

  getAutostart(): Promise<boolean> {
    return this.invoke("plugin:autostart|is_enabled");
  }

  async setAutostart(enabled: boolean): Promise<void> {
    await this.invoke(enabled ? "plugin:autostart|enable" : "plugin:autostart|disable");
  }

  async setCloseToTray(enabled: boolean): Promise<void> {
    await this.invoke("set_close_to_tray", { enabled });
  }

  onTray(handler: (action: string) => void) {
    return this.subscribe("varnel://tray", handler as (payload: unknown) => void);
  }

  onOpenFiles(handler: (paths: string[]) => void) {
    return this.subscribe("varnel://open-files", handler as (payload: unknown) => void);
  }

  takeLaunchFiles(): Promise<string[]> {
    return this.invoke("take_launch_files");
  }

  async heicToJpeg(path: string): Promise<Uint8Array> {
    return asBytes(await this.invoke("heic_to_jpeg", { path }));
  }

  async showWindow(): Promise<void> {
    await this.invoke("show_main_window");
  }

  async quit(): Promise<void> {
    await this.invoke("quit_app");
  }

  /** Listens for a host event; handlers receive only the payload. */
  private async subscribe(event: string, handler: (payload: unknown) => void): Promise<Unsubscribe> {
    const callbackId = this.bridge.transformCallback((data) => handler((data as { payload: unknown }).payload));
    const eventId = await this.invoke<number>("plugin:event|listen", {
      event,
      target: { kind: "Any" },
      handler: callbackId,
    });
    return () => {
      this.bridge.unregisterListener(event, eventId);
      this.bridge.unregisterCallback(callbackId);
      this.invoke("plugin:event|unlisten", { event, eventId }).catch(() => {});
    };
  }
}

/** `<temp><sep><time in base 36>-<5 random base-36 characters>-<name>` */
export function tempFilePathIn(temp: string, name: string): string {
  const separator = temp.includes("\\") ? "\\" : "/";
  const random = Math.random().toString(36).slice(2, 7);
  return `${temp}${separator}${Date.now().toString(36)}-${random}-${name}`;
}

