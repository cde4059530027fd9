-- Stage 3 "Star Gate": enemy behaviour, the densest of the four.
-- The game calls EnemyN(id, age) for every enemy of kind N each frame and BossN(id, age) for the
-- boss met in stage section N. Only locals and functions are defined at load time.

local PI = math.pi

local function Every(id, age, times)
  local period = math.max(1, math.floor(GetShotInterval(id) * times))
  return age % period == 0
end

local function Fan(id, count, spread, factor)
  local aim = GetHomingDegree(id)
  for k = 0, count - 1 do
    SetShot(id, aim + (k - (count - 1) / 2) * spread, factor)
  end
end

local function Ring(id, count, turn, factor)
  for k = 0, count - 1 do
    SetShot(id, turn + k * 2 * PI / count, factor)
  end
end

-- Drone: circles as it comes; fires every two seconds from section 1 on.
function Enemy0(id, age)
  SetSpeedY(id, math.cos(age / 15) * 1.6)
  if GetStage() >= 1 and age % 120 == 60 then Fan(id, 1, 0, 1) end
  if GetStage() >= 2 and age % 120 == 100 then Ring(id, 6, age, 0.7) end
end

-- Dart: homes in on the ship for a second, then keeps its course and fires.
function Enemy1(id, age)
  if age >= 20 and age < 80 then
    local aim = GetHomingDegree(id)
    local v = GetSpeed(id) * 1.2
    if math.cos(aim) < 0 then
      SetSpeedX(id, math.cos(aim) * v)
      SetSpeedY(id, math.sin(aim) * v)
    end
  end
  if age == 80 then Fan(id, 1 + GetStage(), 0.3, 1.1) end
end

-- Turret: lands and tracks the ship; fires faster as it is damaged.
function Enemy2(id, age)
  SetSpeedX(id, -GetStageSpeed())
  if GetParam(id) == 0 then
    if CheckGroundHit(id) == 1 then
      SetEnemyY(id, math.floor(GetEnemyY(id) / 32) * 32 - 15)
      SetSpeedY(id, 0)
      SetParam(id, 1)
    else
      SetSpeedY(id, 3)
    end
    return
  end
  local times = 8
  if GetLife(id) < 50 then times = 5 end
  if Every(id, age, times) and GetEnemyX(id) < 620 then Fan(id, 2, 0.15, 1) end
end

-- Carrier: the gate keeper; hovers, opens a ring each cycle and releases drones and darts in turn.
function Enemy3(id, age)
  if GetEnemyX(id) < 500 and GetParam(id) < 6 then SetSpeedX(id, -GetStageSpeed()) end
  if age % 60 == 30 and GetParam(id) < 6 then
    SetEnemy(GetEnemyX(id) - 20, GetEnemyY(id), GetParam(id) % 2)
    SetParam(id, GetParam(id) + 1)
  end
  if Every(id, age, 9) then Ring(id, 8, age / 13, 0.7) end
  if GetParam(id) >= 6 then SetSpeedX(id, -GetSpeed(id) * 1.6) end
end

local function Sway(id, age, amount)
  SetSpeedY(id, math.sin(age / 55) * amount)
  SetSpeedX(id, math.sin(age / 110) * 0.5)
end

function Boss0(id, age)
  Sway(id, age, 1.2)
  if Every(id, age, 3) then Fan(id, 3, 0.25, 1) end
end

function Boss1(id, age)
  Sway(id, age, 1.4)
  if Every(id, age, 3) then Fan(id, 3, 0.25, 1.1) end
  if Every(id, age, 10) then Ring(id, 12, age / 17, 0.8) end
end

-- The gate: four phases by remaining life, each adding to the last.
function Boss2(id, age)
  Sway(id, age, 1.6)
  local life = GetLife(id)
  if Every(id, age, 5) then Fan(id, 3, 0.2, 1.2) end
  if life <= 75 and Every(id, age, 1.3) then Ring(id, 2, age * 0.08, 0.9) end
  if life <= 50 and Every(id, age, 8) then Ring(id, 14, -age / 25, 0.75) end
  if life <= 25 and Every(id, age, 9) then SetEnemy(GetEnemyX(id), GetEnemyY(id), age % 2) end
end
