// The Platform: the interface's single gateway to the host (files, store, assets,
// dialogs, printing, folder watching, the local API, HTTP, tray and tick), with a
// desktop variant over the command bridge and a web variant over browser storage.

/** One folder entry of `listDir`. */
export interface FsEntry {
  name: string;
  path: string;
  size: number;
  isDir: boolean;
  /** Milliseconds since 1970 (0 for earlier times). */
  modified: number;
}

/** The program's folders. The web variant has only `data` and `temp`. */
export interface AppPaths {
  data: string;
  temp: string;
  documents?: string | null;
  downloads?: string | null;
  pictures?: string | null;
  home?: string | null;
}

export interface PrinterEntry {
  name: string;
  displayName: string;
  isDefault: boolean;
  info: string | null;
}

export interface PrintOptionsDto {
  printer: string | null;
  copies: number;
  jobName: string;
  paperWMm: number;
  paperHMm: number;
  media?: string | null;
  extraOptions?: string[];
}

export interface ApiStatus {
  running: boolean;
  port: number | null;
  bindLan: boolean;
}

export interface ApiReply {
  status: number;
  headers?: [string, string][];
  body?: string | Uint8Array | null;
  file?: string | null;
}

export type HeaderPairs = [string, string][];

export interface HttpCall {
  method: string;
  url: string;
  headers?: HeaderPairs;
  body?: string | Uint8Array;
  timeoutMs?: number;
  maxBytes?: number;
}

export interface HttpCallResult {
  status: number;
  headers: HeaderPairs;
  url: string;
  body: Uint8Array;
}

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface WatchOptions {
  recursive: boolean;
  poll: boolean;
  pollIntervalSecs?: number;
  excludeDirs?: string[];
}

export type Bytes = Uint8Array;
export type BytesOrBlob = Uint8Array | ArrayBuffer | Blob;
export type Unsubscribe = () => void;

export interface Platform {
  readonly kind: "desktop" | "web";
  readonly os: string;
  readonly printBackend: string;
  readonly version: string;
  readonly machineName: string;
  readonly supportsAutomation: boolean;

  readJson<T = unknown>(key: string): Promise<T | null>;
  writeJson(key: string, value: unknown): Promise<void>;
  deleteJson(key: string): Promise<void>;
  listJson(prefix: string): Promise<string[]>;

  putAsset(id: string, data: BytesOrBlob): Promise<void>;
  getAsset(id: string): Promise<Blob | null>;
  deleteAsset(id: string): Promise<void>;
  listAssets(): Promise<string[]>;

  saveFile(data: BytesOrBlob, defaultName: string, filters: FileFilter[]): Promise<string | null>;
  openFiles(options: { multiple?: boolean; filters?: FileFilter[] }): Promise<File[]>;
  pickFolder(title: string): Promise<string | null>;
  readFile(path: string): Promise<Bytes>;
  writeFile(path: string, data: BytesOrBlob): Promise<void>;
  writeTextFile(path: string, text: string): Promise<void>;
  moveInto(from: string, toDir: string): Promise<string>;
  copyFile(from: string, to: string, unique: boolean): Promise<string>;
  listDir(path: string): Promise<FsEntry[]>;
  mkdir(path: string): Promise<void>;
  exists(path: string): Promise<boolean>;
  removeOwnFile(path: string): Promise<void>;
  paths(): Promise<AppPaths>;
  revealPath(path: string): Promise<void>;
  openPath(path: string): Promise<void>;
  openUrl(url: string): Promise<void>;
  viewPdf(bytes: BytesOrBlob, name: string): Promise<void>;

  listPrinters(): Promise<PrinterEntry[]>;
  printPdf(bytes: BytesOrBlob, options: PrintOptionsDto): Promise<unknown>;
  printRaster(pages: BytesOrBlob[], dpi: number, options: PrintOptionsDto): Promise<string>;

  watchStart(id: string, path: string, options: WatchOptions): Promise<void>;
  watchStop(id: string): Promise<void>;
  onWatch(handler: (payload: unknown) => void): Promise<Unsubscribe>;
  onWatchError(handler: (payload: unknown) => void): Promise<Unsubscribe>;

  apiStart(port: number, bindLan: boolean, token: string): Promise<void>;
  apiStop(): Promise<void>;
  apiStatus(): Promise<ApiStatus>;
  onApiRequest(handler: (payload: unknown) => void): Promise<Unsubscribe>;
  apiBody(id: number): Promise<Bytes>;
  apiRespond(id: number, reply: ApiReply): Promise<void>;

  http(call: HttpCall): Promise<HttpCallResult>;
  onTick(handler: (count: number) => void): Promise<Unsubscribe>;
  setBackgroundActivity(active: boolean): Promise<void>;
  notify(title: string, body: string): Promise<void>;
  getAutostart(): Promise<boolean>;
  setAutostart(enabled: boolean): Promise<void>;
  setCloseToTray(enabled: boolean): Promise<void>;
  onTray(handler: (action: string) => void): Promise<Unsubscribe>;
  onOpenFiles(handler: (paths: string[]) => void): Promise<Unsubscribe>;
  takeLaunchFiles(): Promise<string[]>;
  heicToJpeg(path: string): Promise<Bytes>;
  showWindow(): Promise<void>;
  quit(): Promise<void>;
}
